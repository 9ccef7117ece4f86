// The instance channel over a local socket: a later start reaches the running one, a socket file
// left behind by a crashed instance is replaced, stray bytes, other users and more than a few
// hand-overs at a time are turned away.
#include "platform/qt/qt_instance_channel.h"
#include "qt_test_app.h"
#include "unprivileged.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tablora;
using platform::qt::QtInstanceChannel;

namespace {

using Paths = std::vector<std::string>;

// Runs the event loop until `done` or a generous limit.
template <typename F> bool runUntil(F done, int limitMs = 10000) {
    QDeadlineTimer limit(limitMs);
    while (!done() && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A socket bound to `path`, not listening yet; -1 when that fails.
int boundSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    if (fd < 0 || static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path)) return -1;
    std::copy(name.begin(), name.end(), address.sun_path);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What a crashed instance leaves: a socket file that nobody listens on.
void leaveStaleSocket(const QString& path) {
    const int fd = boundSocket(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
}

// A connection that sends `bytes` and stays open.
std::unique_ptr<QLocalSocket> openConnection(const QString& path, const std::string& bytes = {}) {
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    if (socket->waitForConnected(1000) && !bytes.empty()) {
        socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket->flush();
    }
    return socket;
}

struct Channel : ::testing::Test {
    QTemporaryDir dir;
    QString path;
    std::vector<Paths> received;
    void SetUp() override {
        tablora::testing::qtTestApp();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("tablora-test.socket"));
    }
    platform::InstanceChannel::Received recorder() {
        return [this](const Paths& p) { received.push_back(p); };
    }
};

TEST_F(Channel, WithNobodyRunningTheHandOverFailsAtOnce) {
    QtInstanceChannel later(path);
    EXPECT_FALSE(later.handOver({"/a.xlsx"}));
    leaveStaleSocket(path);
    EXPECT_FALSE(later.handOver({"/a.xlsx"}));
}

TEST_F(Channel, ALaterStartReachesTheRunningOne) {
    QtInstanceChannel running(path);
    ASSERT_TRUE(running.listen(recorder()));
    QtInstanceChannel later(path);
    EXPECT_TRUE(later.handOver({"/b.xlsx", "/Folder"}));
    EXPECT_TRUE(later.handOver({}));
    ASSERT_TRUE(runUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (std::vector<Paths>{{"/b.xlsx", "/Folder"}, {}}));
}

TEST_F(Channel, ASocketLeftByACrashedInstanceIsReplaced) {
    leaveStaleSocket(path);
    QtInstanceChannel running(path);
    ASSERT_TRUE(running.listen(recorder()));
    QtInstanceChannel later(path);
    EXPECT_TRUE(later.handOver({"/b.xlsx"}));
    ASSERT_TRUE(runUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], (Paths{"/b.xlsx"}));
}

TEST_F(Channel, ASecondListenerDoesNotTakeTheSocketOver) {
    QtInstanceChannel running(path);
    ASSERT_TRUE(running.listen(recorder()));
    QtInstanceChannel other(path);
    EXPECT_FALSE(other.listen(recorder()));
    QtInstanceChannel later(path);
    EXPECT_TRUE(later.handOver({"/b.xlsx"}));
    ASSERT_TRUE(runUntil([&] { return received.size() == 1; }));
}

TEST_F(Channel, StrayBytesAreTurnedAway) {
    QtInstanceChannel running(path);
    ASSERT_TRUE(running.listen(recorder()));
    QLocalSocket stray;
    stray.connectToServer(path);
    ASSERT_TRUE(stray.waitForConnected(1000));
    stray.write("GET / HTTP/1.1\r\n\r\n");
    stray.flush();
    EXPECT_TRUE(runUntil([&] { return stray.state() == QLocalSocket::UnconnectedState; }));
    // The channel still serves the next start.
    QtInstanceChannel later(path);
    EXPECT_TRUE(later.handOver({"/b.xlsx"}));
    ASSERT_TRUE(runUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], (Paths{"/b.xlsx"}));
}

TEST_F(Channel, ALinkAtTheSocketsNameIsNotFollowed) {
    QtInstanceChannel running(path);
    ASSERT_TRUE(running.listen(recorder()));
    const QString link = dir.filePath(QStringLiteral("link.socket"));
    ASSERT_TRUE(QFile::link(path, link));
    EXPECT_FALSE(QtInstanceChannel(link).handOver({"/b.xlsx"}));
    EXPECT_FALSE(QtInstanceChannel(link).listen(recorder()));
    runUntil([] { return false; }, 300);
    EXPECT_TRUE(received.empty());
}

TEST_F(Channel, OnlyAFewHandOversAreReadAtATime) {
    QtInstanceChannel running(path);
    ASSERT_TRUE(running.listen(recorder()));
    const auto connected = [](const auto& s) { return s->state() == QLocalSocket::ConnectedState; };
    // Connections that have not finished their hand-over count until they go.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 16; ++i) idle.push_back(openConnection(path, "tablora-paths 1\n/a"));
    auto extra = openConnection(path);
    ASSERT_TRUE(runUntil([&] { return !connected(extra); }));
    EXPECT_TRUE(connected(idle.front()));
    idle.clear();
    runUntil([] { return false; }, 100);
    EXPECT_TRUE(QtInstanceChannel(path).handOver({"/b.xlsx"}));
    ASSERT_TRUE(runUntil([&] { return received.size() == 1; }));
    // The bytes waiting over every connection together are bounded too: each of these is within
    // the size of a hand-over, all three are not.
    const std::string large = "tablora-paths 1\n" + std::string(platform::kHandOverMaxBytes * 3 / 4, 'x');
    for (int i = 0; i < 3; ++i) idle.push_back(openConnection(path, large));
    const auto open = [&] { return std::count_if(idle.begin(), idle.end(), connected); };
    ASSERT_TRUE(runUntil([&] { return open() < 3; }));
    runUntil([] { return false; }, 300);
    EXPECT_EQ(open(), 2);
    EXPECT_EQ(received.size(), 1u);
}

// Both ends check who the other is: the other user here is "nobody", when the tests run as root.
TEST_F(Channel, AnotherUsersProgramIsNeverTalkedTo) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a second user: run as root";
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
    // A server of another user behind a socket file of ours gets no paths.
    const int bound = boundSocket(path);
    ASSERT_GE(bound, 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        char got = 0;
        if (::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0 &&
            ::listen(bound, 4) == 0 && ::write(report[1], "l", 1) == 1) {
            pollfd waiting{bound, POLLIN, 0};
            const int fd = ::poll(&waiting, 1, 3000) == 1 ? ::accept(bound, nullptr, nullptr) : -1;
            pollfd in{fd, POLLIN, 0};
            if (fd >= 0 && ::poll(&in, 1, 1000) == 1 && ::read(fd, &got, 1) == 1) got = 'r';
        }
        ::_exit(::write(report[1], got == 'r' ? "r" : "-", 1) == 1 ? 0 : 1);
    }
    ::close(bound);
    char step = 0;
    ASSERT_EQ(::read(report[0], &step, 1), 1);
    EXPECT_FALSE(QtInstanceChannel(path).handOver({"/secret.xlsx"}));
    ASSERT_EQ(::read(report[0], &step, 1), 1);
    EXPECT_EQ(step, '-') << "the other user's server read the paths";
    ::waitpid(child, nullptr, 0);
    ::close(report[0]);
    ::close(report[1]);
    QFile::remove(path);
    // A running instance drops another user's hand-over, and still serves its own user.
    QtInstanceChannel running(path);
    ASSERT_TRUE(running.listen(recorder()));
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0777), 0);
    const std::string bytes = platform::encodeHandOver({"/planted.xlsx"});
    EXPECT_EQ(tablora::testing::runUnprivileged([&] {
                  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                  sockaddr_un address{};
                  address.sun_family = AF_UNIX;
                  const QByteArray name = path.toLocal8Bit();
                  std::copy(name.begin(), name.end(), address.sun_path);
                  const bool sent =
                      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
                  ::close(fd);
                  return std::string(sent ? "sent" : "not sent");
              }),
              "sent");
    EXPECT_TRUE(QtInstanceChannel(path).handOver({"/own.xlsx"}));
    ASSERT_TRUE(runUntil([&] { return received.size() == 1; }));
    runUntil([] { return false; }, 300);
    EXPECT_EQ(received, (std::vector<Paths>{{"/own.xlsx"}}));
}

// Sets an environment variable for a test's time.
class Environment {
public:
    Environment(const char* name, const QByteArray& value)
        : name_(name)
        , had_(qEnvironmentVariableIsSet(name))
        , was_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~Environment() {
        if (had_)
            qputenv(name_, was_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray was_;
};

TEST(InstanceSocket, OnePerUserInAFolderOfTheirOwn) {
    QTemporaryDir runtime, temp;
    const QString name = QStringLiteral("tablora-%1").arg(::getuid());
    ASSERT_EQ(::chmod(runtime.path().toLocal8Bit().constData(), 0700), 0);
    Environment xdg("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit()),
        tmp("TMPDIR", temp.path().toLocal8Bit());
    EXPECT_EQ(platform::qt::instanceSocketPath(), runtime.path() + "/" + name + ".socket");
    // Without a runtime folder of the user's own: one of theirs in the temporary folder.
    for (const char* unset : {"", "/nowhere"}) {
        Environment none("XDG_RUNTIME_DIR", unset);
        EXPECT_EQ(platform::qt::instanceSocketPath(), temp.path() + "/" + name + "/" + name + ".socket");
        struct stat st {};
        ASSERT_EQ(::lstat((temp.path() + "/" + name).toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    ASSERT_EQ(::chmod(runtime.path().toLocal8Bit().constData(), 0755), 0);
    EXPECT_EQ(platform::qt::instanceSocketPath(), temp.path() + "/" + name + "/" + name + ".socket");
    // A folder at that name that others could reach or change is not used.
    ASSERT_TRUE(QDir(temp.path()).rename(name, QStringLiteral("elsewhere")));
    ASSERT_TRUE(QFile::link(temp.path() + "/elsewhere", temp.path() + "/" + name));
    EXPECT_EQ(platform::qt::instanceSocketPath(), QString());
}

} // namespace
