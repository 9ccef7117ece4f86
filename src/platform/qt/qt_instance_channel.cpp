#include "platform/qt/qt_instance_channel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <memory>
#include <unistd.h>

namespace tablora::platform::qt {

namespace {

constexpr char kTaken = 'k';
constexpr int kConnectMs = 300;
constexpr int kWriteMs = 300;
constexpr int kAnswerMs = 300;

// True when an instance answers on the socket (a connection is accepted).
bool someoneListens(const QString& path) {
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool connected = probe.waitForConnected(kConnectMs);
    probe.abort();
    return connected;
}

// A socket file of another user (in a shared temporary folder) is never talked to or replaced.
bool ownedBySomeoneElse(const QString& path) {
    const QFileInfo file(path);
    return file.exists() && file.ownerId() != ::getuid();
}

} // namespace

QString instanceSocketPath() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::tempPath();
    return folder + QStringLiteral("/tablora-%1.socket").arg(static_cast<qulonglong>(::getuid()));
}

QtInstanceChannel::QtInstanceChannel(QString socketPath, QObject* parent)
    : QObject(parent)
    , path_(std::move(socketPath)) {}

QtInstanceChannel::~QtInstanceChannel() = default;

bool QtInstanceChannel::handOver(const std::vector<std::string>& paths) {
    if (ownedBySomeoneElse(path_)) return false;
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(kConnectMs)) return false;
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
    received_ = std::move(received);
    server_ = std::make_unique<QLocalServer>();
    // No socket options: with them the server would be bound elsewhere and renamed into place,
    // taking the name over from an instance that is running.
    if (!ownedBySomeoneElse(path_) && !server_->listen(path_)) {
        // A socket file nobody answers on is what an instance that ended abruptly leaves.
        if (server_->serverError() != QAbstractSocket::AddressInUseError || someoneListens(path_)) {
            server_.reset();
            return false;
        }
        QLocalServer::removeServer(path_);
        if (!server_->listen(path_)) {
            server_.reset();
            return false;
        }
    }
    if (!server_->isListening()) {
        server_.reset();
        return false;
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
    struct Reading {
        std::string bytes;
        bool done = false;
    };
    auto reading = std::make_shared<Reading>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, reading] {
        const QByteArray chunk = socket->readAll();
        if (reading->done) return; // one hand-over a connection
        reading->bytes.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        HandOverRead read = decodeHandOver(reading->bytes);
        if (read.state == HandOverRead::State::Incomplete) return;
        reading->done = true;
        reading->bytes.clear();
        if (read.state == HandOverRead::State::Malformed) {
            socket->abort();
            return;
        }
        socket->write(&kTaken, 1);
        socket->disconnectFromServer();
        if (received_) received_(read.paths);
    });
}

} // namespace tablora::platform::qt
