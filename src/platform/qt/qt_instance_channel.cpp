#include "platform/qt/qt_instance_channel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace tablora::platform::qt {

namespace {

constexpr char kTaken = 'k';
constexpr int kConnectMs = 300;
constexpr int kWriteMs = 300;
constexpr int kAnswerMs = 300;
// A later start sends its hand-over at once; a connection still open after this is dropped.
constexpr int kReadMs = 10000;
// What the running instance reads at one time: a few hand-overs, however many are sent.
constexpr int kMaxConnections = 16;
constexpr std::size_t kMaxPendingBytes = 2 * kHandOverMaxBytes;

std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// True when an instance of the user's own answers on the socket.
bool someoneListens(const QString& path) {
    const int fd = connectToOwnSocket(local(path), kConnectMs);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

} // namespace

QString instanceSocketPath() {
    const QString name = QStringLiteral("tablora-%1").arg(static_cast<qulonglong>(::getuid()));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && !privateFolderProblem(local(runtime), ::getuid()))
        return runtime + QLatin1Char('/') + name + QStringLiteral(".socket");
    std::string why;
    const auto folder = privateFolder(local(QDir::tempPath()), name.toStdString(), ::getuid(), why);
    if (!folder) {
        std::fprintf(stderr, "tablora: %s, so a later start cannot hand its files to this window.\n",
                     why.c_str());
        return {};
    }
    return QFile::decodeName(QByteArray::fromStdString(*folder)) + QLatin1Char('/') + name +
           QStringLiteral(".socket");
}

QtInstanceChannel::QtInstanceChannel(QString socketPath, QObject* parent)
    : QObject(parent)
    , path_(std::move(socketPath)) {}

QtInstanceChannel::~QtInstanceChannel() = default;

bool QtInstanceChannel::handOver(const std::vector<std::string>& paths) {
    if (path_.isEmpty()) return false;
    const int fd = connectToOwnSocket(local(path_), kConnectMs);
    if (fd < 0) return false;
    QLocalSocket socket;
    if (!socket.setSocketDescriptor(fd)) {
        ::close(fd);
        return false;
    }
    const std::string bytes = encodeHandOver(paths);
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(kWriteMs)) return false;
    // The answer says the paths were read. An instance that is slow to answer has them all the
    // same: they wait in the socket until its event loop comes round.
    if (socket.waitForReadyRead(kAnswerMs)) {
        char answer = 0;
        return socket.read(&answer, 1) == 1 && answer == kTaken;
    }
    return socket.state() == QLocalSocket::ConnectedState;
}

bool QtInstanceChannel::listen(Received received) {
    if (path_.isEmpty() || takenBySomethingElse(local(path_))) return false; // never replaced
    received_ = std::move(received);
    server_ = std::make_unique<QLocalServer>();
    // No socket options: with them the server would be bound elsewhere and renamed into place,
    // taking the name over from an instance that is running.
    if (!server_->listen(path_)) {
        // A socket file nobody answers on is what an instance that ended abruptly leaves.
        if (server_->serverError() != QAbstractSocket::AddressInUseError || someoneListens(path_) ||
            takenBySomethingElse(local(path_))) {
            server_.reset();
            return false;
        }
        QLocalServer::removeServer(path_);
        if (!server_->listen(path_)) {
            server_.reset();
            return false;
        }
    }
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) serve(socket);
    });
    return true;
}

void QtInstanceChannel::close() {
    server_.reset();
    received_ = nullptr;
}

void QtInstanceChannel::serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    // Another user's program is not listened to, nor more connections than are read at a time.
    if (connections_ >= kMaxConnections ||
        peerUser(static_cast<int>(socket->socketDescriptor())) != ::getuid()) {
        drop();
        return;
    }
    struct Reading {
        HandOverDecoder decoder;
        std::size_t pending = 0; // bytes counted in pendingBytes_
        bool done = false;
    };
    auto reading = std::make_shared<Reading>();
    ++connections_;
    const auto release = [this, reading] {
        pendingBytes_ -= reading->pending;
        reading->pending = 0;
    };
    connect(socket, &QObject::destroyed, this, [this, release] {
        release();
        --connections_;
    });
    QTimer::singleShot(kReadMs, socket, drop);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, reading, release, drop] {
        const QByteArray chunk = socket->readAll();
        if (reading->done) return; // one hand-over a connection
        const auto size = static_cast<std::size_t>(chunk.size());
        HandOverRead::State state = HandOverRead::State::Malformed;
        if (pendingBytes_ + size <= kMaxPendingBytes) {
            pendingBytes_ += size;
            reading->pending += size;
            state = reading->decoder.feed(std::string_view(chunk.constData(), size));
        }
        if (state == HandOverRead::State::Incomplete) return;
        reading->done = true;
        release();
        if (state == HandOverRead::State::Malformed) {
            drop();
            return;
        }
        socket->write(&kTaken, 1);
        socket->disconnectFromServer();
        if (received_) received_(reading->decoder.takePaths());
    });
}

} // namespace tablora::platform::qt
