// The instance channel over a local socket: a later start reaches the running one, a socket file
// left behind by a crashed instance is replaced, and stray bytes are turned away.
#include "platform/qt/qt_instance_channel.h"
#include "qt_test_app.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tablora;
using platform::qt::QtInstanceChannel;

namespace {

using Paths = std::vector<std::string>;

// Runs the event loop until `done` or a generous limit.
template <typename F> bool runUntil(F done) {
    QDeadlineTimer limit(10000);
    while (!done() && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// What a crashed instance leaves: a socket file that nobody listens on.
void leaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    ASSERT_LT(static_cast<std::size_t>(name.size()), sizeof(address.sun_path));
    std::copy(name.begin(), name.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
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

TEST(InstanceSocket, OnePerUserInTheRuntimeFolder) {
    const QString path = platform::qt::instanceSocketPath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/tablora-%1.socket").arg(::getuid()))) << path.toStdString();
}

} // namespace
