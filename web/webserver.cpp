#include "webserver.h"

#include <QHash>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QTcpSocket>

void BoundedTcpServer::answered(QTcpSocket *socket)
{
    if (auto *connection = dynamic_cast<Connection *>(socket))
        connection->unanswered = 0;
}

void BoundedTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new Connection(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Connected before the HTTP server's own reader, so it sees each chunk first.
    connect(socket, &QTcpSocket::readyRead, socket, [socket] {
        socket->unanswered += socket->bytesAvailable();
        if (socket->unanswered <= MaxUnanswered || socket->state() != QAbstractSocket::ConnectedState)
            return;
        socket->readAll();
        socket->write(WebApi::serialize(WebApi::tooLarge(), true));
        socket->disconnectFromHost();
    });
    addPendingConnection(socket);
}

namespace {
// The method's name in capitals, as a request line spells it ("GET").
QByteArray methodName(QHttpServerRequest::Method method)
{
    // the names of the methods Qt knows, read once
    static const QHash<int, QByteArray> names = [] {
        QHash<int, QByteArray> h;
        const QMetaEnum e = QMetaEnum::fromType<QHttpServerRequest::Method>();
        for (int i = 0; i < e.keyCount(); ++i)
            if (!h.contains(e.value(i))) // the first name of a value, as valueToKey gives it
                h.insert(e.value(i), QByteArray(e.key(i)).toUpper());
        return h;
    }();
    const auto known = names.constFind(int(method));
    if (known != names.cend())
        return *known;
    return QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method))).toUpper();
}
} // namespace

WebServer::WebServer(int runsPerSecond, WebApi::Lab *lab, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_limit(runsPerSecond)
    , m_lab(lab)
{
    m_clock.start();
}

bool WebServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    WebApi::Request r;
    r.method = methodName(request.method());
    r.path = request.url().path(QUrl::FullyEncoded).toUtf8();
    r.headers = request.headers();
    r.body = request.body();

    const WebApi::Response answer =
        WebApi::isRun(r) && !m_limit.admit(request.remoteAddress().toString().toUtf8(), m_clock.elapsed())
            ? WebApi::tooManyRuns(m_limit.perSecond())
        : m_lab ? WebApi::handle(r, *m_lab)
                : WebApi::handle(r);

    BoundedTcpServer::answered(socket);
    socket->write(WebApi::serialize(answer));
    // Sent now rather than at the loop's next turn: the client's next
    // request then queues behind the others that are waiting, not ahead.
    socket->flush();
    return true;
}

void WebServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // handleRequest answers every request; this is never reached.
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}
