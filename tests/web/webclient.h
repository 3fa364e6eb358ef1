#pragma once

// A tavrin-web process of a test's own on a free loopback port, and raw
// HTTP requests to it over a real socket. TAVRIN_WEB names the program.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>

#include <memory>

struct Reply {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
    QString error() const
    {
        return QJsonDocument::fromJson(body).object().value(QStringLiteral("error")).toString();
    }
};

// One tavrin-web process on a free loopback port.
class Server
{
public:
    explicit Server(const QStringList &extra = {})
    {
        process.start(QStringLiteral(TAVRIN_WEB), QStringList{"--listen", "127.0.0.1:0"} + extra);
        if (!process.waitForStarted() || !process.waitForReadyRead(10000))
            return;
        const QString line = QString::fromUtf8(process.readLine());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^tavrin-web: serving http://127\\.0\\.0\\.1:(\\d+)/\n$"))
                .match(line);
        if (m.hasMatch())
            port = m.captured(1).toUShort();
    }
    ~Server() { stop(); }

    // SIGTERM: the server closes and ends with status 0 (under the sanitizers,
    // only when it leaked nothing).
    int stop()
    {
        if (process.state() == QProcess::NotRunning)
            return process.exitCode();
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // `raw` sent as it is on a connection of its own (or `socket`, kept
    // open), the answer read to the end of its Content-Length.
    Reply send(const QByteArray &raw, QTcpSocket *socket = nullptr)
    {
        std::unique_ptr<QTcpSocket> own;
        if (!socket) {
            own = std::make_unique<QTcpSocket>();
            socket = own.get();
        }
        if (socket->state() != QAbstractSocket::ConnectedState) {
            socket->connectToHost(QStringLiteral("127.0.0.1"), port);
            if (!socket->waitForConnected(5000))
                return {};
        }
        socket->write(raw);
        return readReplies(socket, 1).value(0);
    }

    // The next `count` answers on `socket`, each read to the end of its
    // Content-Length; fewer when the connection ends or stays silent first.
    static QList<Reply> readReplies(QTcpSocket *socket, int count)
    {
        QList<Reply> replies;
        QByteArray in;
        while (replies.size() < count) {
            const qsizetype headEnd = in.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                Reply r;
                const QList<QByteArray> lines = in.left(headEnd).split('\n');
                r.status = lines.value(0).split(' ').value(1).toInt();
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    r.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
                }
                const qsizetype length = r.header("Content-Length").toLongLong();
                if (in.size() >= headEnd + 4 + length) {
                    r.body = in.mid(headEnd + 4, length);
                    in.remove(0, headEnd + 4 + length);
                    replies.append(r);
                    continue;
                }
            }
            if (!socket->waitForReadyRead(20000))
                break;
            in += socket->readAll();
        }
        return replies;
    }

    Reply request(const QByteArray &method, const QByteArray &path, const QByteArray &body = QByteArray(),
                  QTcpSocket *socket = nullptr)
    {
        QByteArray raw = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!body.isEmpty() || method == "POST")
            raw += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                   + "\r\n";
        return send(raw + "\r\n" + body, socket);
    }

    QProcess process;
    quint16 port = 0;
};
