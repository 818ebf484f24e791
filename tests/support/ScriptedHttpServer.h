#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>

// An HTTP server on 127.0.0.1 in the test's own thread that answers each path
// with exactly the bytes it is given, and then closes the connection or keeps
// it open without sending more: for the faults a real server rarely makes.
class ScriptedHttpServer : public QObject {
    Q_OBJECT

public:
    // After the answer: close, send nothing more, or read the next request.
    enum class Then { Close, Stall, KeepAlive };
    struct Answer {
        QByteArray bytes;
        Then then = Then::Close;
    };

    ScriptedHttpServer();

    void Route(const QString& path, const QByteArray& bytes, Then then = Then::Close);
    // A 200 answer with the body, with or without Content-Length.
    void RouteBody(const QString& path, const QByteArray& body, bool withLength = true);
    // A 302 to location, on a connection that stays open for the next request.
    void RouteRedirect(const QString& path, const QString& location);
    // Answers the next request of path with bytes, once, ahead of its routed
    // answer; several calls queue up in order.
    void RouteOnce(const QString& path, const QByteArray& bytes, Then then = Then::Close);

    QString Url(const QString& path) const;
    // Closes the open connections that asked for path.
    void CloseConnections(const QString& path);
    // The request heads received so far, in order.
    const QList<QByteArray>& Requests() const { return requests_; }

private:
    void onConnection();
    Answer answerFor(const QString& path);

    QTcpServer server_;
    QMap<QString, Answer> answers_;
    QMap<QString, QList<Answer>> onceAnswers_;
    QList<QByteArray> requests_;
};
