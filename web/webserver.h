#pragma once

#include "ratelimit.h"
#include "webapi.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>

// The HTTP layer around WebApi::handle: every request goes to it whole,
// whatever its path, but runs past a client's share of a second.
class WebServer : public QAbstractHttpServer
{
public:
    explicit WebServer(int runsPerSecond, QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    RunRateLimit m_limit;
    QElapsedTimer m_clock;
};
