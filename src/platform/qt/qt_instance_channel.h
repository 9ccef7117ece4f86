#pragma once
// The instance channel over a local socket, one per user.
#include "platform/instance_channel.h"

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace tablora::platform::qt {

// The socket of the user's running instance, named with the user id: in XDG_RUNTIME_DIR when it
// is set and the user's own folder, otherwise in a folder of the user's own in the temporary
// folder (tablora-UID, made with mode 0700). "" when that folder is not one only the user can
// reach: the reason goes to standard error, and every start opens its own window.
QString instanceSocketPath();

// Hand-overs are written by a later start and answered with one byte once read. A socket file
// left behind by an instance that ended without removing it answers nobody; `listen` replaces it.
// Either end talks only to a process of the same user. Waits: connecting and handing over take
// well under a second, however the running instance is doing. The running instance reads a few
// hand-overs at a time, as their bytes arrive, and turns away connections past its limits.
class QtInstanceChannel : public QObject, public InstanceChannel {
    Q_OBJECT
public:
    explicit QtInstanceChannel(QString socketPath = instanceSocketPath(), QObject* parent = nullptr);
    ~QtInstanceChannel() override;

    bool handOver(const std::vector<std::string>& paths) override;
    // Needs the application object (the socket is served from its event loop).
    bool listen(Received received) override;
    // Stops being reachable (removes the socket); before the application object goes.
    void close();

private:
    void serve(QLocalSocket* socket);

    QString path_;
    // The connections being read and the bytes they have brought that are not handed on yet
    // (counted down as the server's connections go, so they outlive it).
    int connections_ = 0;
    std::size_t pendingBytes_ = 0;
    std::unique_ptr<QLocalServer> server_;
    Received received_;
};

} // namespace tablora::platform::qt
