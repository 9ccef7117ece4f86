#pragma once
// The instance channel over a local socket, one per user.
#include "platform/instance_channel.h"

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace tablora::platform::qt {

// The socket of the user's running instance: in XDG_RUNTIME_DIR when it is set (the user's own
// folder), otherwise in the temporary folder, named with the user id.
QString instanceSocketPath();

// Hand-overs are written by a later start and answered with one byte once read. A socket file
// left behind by an instance that ended without removing it answers nobody; `listen` replaces it.
// Waits: connecting and handing over take well under a second, however the running instance
// is doing.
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
    std::unique_ptr<QLocalServer> server_;
    Received received_;
};

} // namespace tablora::platform::qt
