#pragma once

#include "lab.h"
#include "ratelimit.h"
#include "webapi.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

// Accepts the connections of a WebServer. Qt HTTP Server reads a request
// whole before handing it over, however long its body; this cuts a
// connection that sends more than a request may hold before it is answered,
// answering 413, so that no client can make the server hold more than that.
class BoundedTcpServer : public QTcpServer
{
public:
    // At most this many bytes arrive between two answers on one connection.
    static constexpr qint64 MaxUnanswered = WebApi::MaxBodyBytes + 32 * 1024;

    using QTcpServer::QTcpServer;
    // A request on `socket` was answered: the count of its bytes starts
    // again. Nothing for a socket that came from another server.
    static void answered(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // A connection with the count of bytes it sent since its last answer.
    class Connection : public QTcpSocket
    {
    public:
        using QTcpSocket::QTcpSocket;
        qint64 unanswered = 0;
    };
};

// The HTTP layer around WebApi::handle: every request goes to it whole,
// whatever its path, but runs past a client's share of a second. Its
// connections come from a BoundedTcpServer. With a lab, the lab's pages and
// answers besides.
class WebServer : public QAbstractHttpServer
{
public:
    explicit WebServer(int runsPerSecond, WebApi::Lab *lab = nullptr, QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    RunRateLimit m_limit;
    WebApi::Lab *m_lab;
    QElapsedTimer m_clock;
};
