#include "webserver.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>

WebServer::WebServer(int runsPerSecond, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_limit(runsPerSecond)
{
    m_clock.start();
}

bool WebServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    WebApi::Request r;
    const QByteArray method =
        QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method()));
    r.method = method.toUpper();
    r.path = request.url().path(QUrl::FullyEncoded).toUtf8();
    r.headers = request.headers();
    r.body = request.body();

    const WebApi::Response answer =
        WebApi::isRun(r) && !m_limit.admit(request.remoteAddress().toString().toUtf8(), m_clock.elapsed())
            ? WebApi::tooManyRuns(m_limit.perSecond())
            : WebApi::handle(r);

    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(QHttpServerResponder::StatusCode(answer.status));
    for (const auto &h : answer.headers)
        responder.writeHeader(h.first, h.second);
    responder.writeHeader("Content-Length", QByteArray::number(answer.body.size()));
    responder.writeBody(answer.body);
    return true;
}

void WebServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // handleRequest answers every request; this is never reached.
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}
