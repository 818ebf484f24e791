#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>

// The host's whole work: reads the browser's messages from one descriptor
// until it ends, answers each on another, and hands what Strandle must see
// to the running Strandle. Nothing of a message reaches any place but the
// socket and the answer: the error stream names only what went wrong.
class HostSession {
public:
    HostSession(int input, int output, QString socketPath);

    // The exit status: 0 once the input ended between messages; 1 when it
    // broke the framing (answered first, where an answer can still be read)
    // or ended inside a message, or when the answers cannot be written.
    int Run();

private:
    QJsonObject answerTo(const QByteArray& body) const;
    QJsonObject ping() const;
    QJsonObject forward(const QByteArray& body) const;
    QJsonObject exchange(const QByteArray& body, const std::function<QJsonObject(const QString&)>& failed) const;
    bool write(const QJsonObject& answer) const;

    int input_;
    int output_;
    QString socketPath_;
};
