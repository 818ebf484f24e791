/*
 * Serves canned HTTP answers from a QTcpServer on a localhost port. Routes map a request path to
 * raw bytes and a Then, and one-shot answers queued per path come before them. Each connection's
 * readyRead handler buffers input until a full request head arrives, then logs it, looks up the
 * answer and writes it. Per-socket state (buffered bytes, requested path, whether it has answered)
 * lives in dynamic properties on the socket itself.
 */
#include "ScriptedHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

ScriptedHttpServer::ScriptedHttpServer()
{
    // Without a port, the system picks a free one, and Url() reads it back.
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, &ScriptedHttpServer::onConnection);
}

void ScriptedHttpServer::Route(const QString& path, const QByteArray& bytes, Then then)
{
    answers_[path] = Answer {bytes, then};
}

void ScriptedHttpServer::RouteBody(const QString& path, const QByteArray& body, bool withLength)
{
    // Without Content-Length, the body ends only when the connection closes.
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
    if (withLength)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    Route(path, head + "\r\n" + body);
}

void ScriptedHttpServer::RouteRedirect(const QString& path, const QString& location)
{
    Route(path, "HTTP/1.1 302 Found\r\nLocation: " + location.toUtf8() + "\r\nContent-Length: 0\r\n\r\n", Then::KeepAlive);
}

void ScriptedHttpServer::RouteOnce(const QString& path, const QByteArray& bytes, Then then)
{
    onceAnswers_[path].append(Answer {bytes, then});
}

ScriptedHttpServer::Answer ScriptedHttpServer::answerFor(const QString& path)
{
    // operator[] creates an empty queue for a path that never had a one-shot answer. Paths with no
    // route get an empty 404.
    QList<Answer>& once = onceAnswers_[path];
    if (!once.isEmpty())
        return once.takeFirst();
    return answers_.value(path, Answer {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"});
}

QString ScriptedHttpServer::Url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

void ScriptedHttpServer::CloseConnections(const QString& path)
{
    // Accepted sockets are children of the server until they are deleted after disconnecting, so
    // this finds the live connections.
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>())
        if (socket->property("path").toString() == path)
            socket->disconnectFromHost();
}

void ScriptedHttpServer::onConnection()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket->property("answered").toBool())
                return;
            // Bytes arrive in arbitrary chunks, so they accumulate in "received" until the blank
            // line ending the head appears. Anything after it stays buffered.
            QByteArray received = socket->property("received").toByteArray() + socket->readAll();
            const qsizetype end = received.indexOf("\r\n\r\n");
            socket->setProperty("received", received);
            if (end < 0)
                return;
            const QByteArray head = received.left(end + 4);
            socket->setProperty("received", received.mid(end + 4));
            requests_.append(head);
            // The second space-separated word of the request line, e.g. "/a.bin" from "GET /a.bin
            // HTTP/1.1".
            const QString path = QString::fromLatin1(head.split(' ').value(1));
            socket->setProperty("path", path);
            const Answer answer = answerFor(path);
            socket->write(answer.bytes);
            if (answer.then == Then::Close)
                socket->disconnectFromHost();
            // Close and Stall both mark the socket as answered, so later input is ignored.
            // KeepAlive leaves it ready for another request.
            socket->setProperty("answered", answer.then != Then::KeepAlive);
        });
    }
}
