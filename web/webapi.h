#pragma once

#include "diagram.h"
#include "runoptions.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QJsonDocument;
class QJsonObject;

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

// The page's own files, compiled in under :/tavrin-web: only plain names
// are looked up there, and nothing outside the resources is ever opened. The
// lab's pages (isLabPage) only with `labPages`.
Response pageFile(const QByteArray &path, bool labPages);
// Whether `name` (a page file's name without its extension) is one of the lab's pages.
bool isLabPage(const QString &name);

// The pieces every answer is made of.
// `body` with the page's security headers; `api` answers are never kept.
Response respond(int status, const QByteArray &type, const QByteArray &body, bool api);
Response json(const QJsonDocument &doc);
// A JSON {"error": sentence}.
Response error(int status, const QString &sentence);
Response wrongMethod(const QByteArray &allowed);
// A name the client sent as a sentence quotes it: at most 40 characters, its
// control characters written out.
QString quoted(const QString &name);
// The body of a POST as a JSON object with none but `fields`, or the reason it is not.
bool readObject(const QByteArray &body, const QStringList &fields, QJsonObject *object, QString *why);

// What the body of POST /api/run asks for: {program, options, lite, layout}.
struct RunRequest {
    QString program;
    RunOptions options;
    bool lite = false;
    DiagramLayout layout = DiagramLayout::StageRows;
};
// The body read as a JSON document, every field checked; false with the
// reason the answer gives (one sentence) when it asks for no run.
bool readRunRequest(const QByteArray &body, RunRequest *request, QString *why);
// The same for the body a page sends, read in one pass without building a
// document: printable ASCII, each known field once, strings with no \u
// escape. False for any other body, which readRunRequest then reads and
// answers (so a refusal's sentence is always its); where this accepts a
// body, readRunRequest accepts it too and reads the same request.
bool readPlainRunRequest(const QByteArray &body, RunRequest *request);

} // namespace WebApi
