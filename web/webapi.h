#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// tavrin-web's answers as plain values: a request in, a response out, with
// no socket and no state, so that the server around it stays a thin layer
// and the whole of it can be fed arbitrary requests.
namespace WebApi {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Request {
    QByteArray method; // "GET", "POST", ...
    QByteArray path;   // as sent, without the query
    Headers headers;
    QByteArray body;
};

struct Response {
    int status = 200;
    Headers headers; // Content-Type and the security headers included
    QByteArray body;

    // The value of header `name` (compared without case), empty when absent.
    QByteArray header(const QByteArray &name) const;
};

// The largest body a request may carry.
constexpr qsizetype MaxBodyBytes = 64 * 1024;

// Whether answering `request` runs the model (the answers counted against
// a client's runs per second).
bool isRun(const Request &request);

// The answer to `request`: a page file compiled into the program, the
// examples, a run, a comparison, or a JSON {"error"} of one sentence.
Response handle(const Request &request);

// The answer to a client that asked for more than `perSecond` runs in one second.
Response tooManyRuns(int perSecond);
// The answer to a body over MaxBodyBytes.
Response tooLarge();

// The response as it goes on the wire: status line, headers, Content-Length, body.
QByteArray serialize(const Response &response, bool closing = false);

} // namespace WebApi
