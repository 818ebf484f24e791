#pragma once

#include "platform/RequestHeaders.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <list>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QUrl;

// What a notification of a read tells. Unlike a read into memory, Value holds
// only the bytes that arrived since the previous notification of the same
// read: the components write them out as they come, so that memory does not
// grow with the file.
struct UrlReadState {
    QString ReadName;
    qint64 BytesRead = 0;
    // The size the server announced, 0 when it announced none.
    qint64 BytesMax = 0;
    int StatusCode = 0;
    QByteArray Value;
    // Why the read failed, in words (StatusCode 0 only).
    QString Error;
};

// The asynchronous read of an http or https URL, on the thread that owns it:
// begin by name, progress and completion notifications carrying that name,
// cancel by name.
class UrlReader : public QObject {
    Q_OBJECT

public:
    // Status codes of the notifications: 0 failed, 6 the whole body arrived,
    // the others are stages on the way.
    enum Status {
        StatusFailed = 0,
        StatusConnecting = 2,
        StatusRedirecting = 3,
        StatusBeginData = 4,
        StatusData = 5,
        StatusFinished = 6,
    };
    // AsyncReadOptions bit: always fetch from the server, never from a cache.
    static constexpr int AlwaysFromServer = 16;
    static constexpr int MaxRedirects = 10;
    static constexpr int DefaultStallLimitMs = 60000;

    explicit UrlReader(QObject* parent = nullptr);
    ~UrlReader() override;

    // Starts a GET of target and returns at once. False, with the reason in
    // error, when the read cannot be started (not an http or https URL, no
    // host, a host name that is not valid). The headers go with the request
    // and with the redirects it follows, each as far as RequestHeaderFields
    // lets it; the read keeps them in memory only.
    bool BeginUrlRead(const QString& target, const QString& readName, int asyncReadOptions, QString* error = nullptr,
                      const RequestHeaders& headers = {});

    // Stops the first running read of that name; it sends nothing more.
    // False when no read of that name runs.
    bool CancelUrlRead(const QString& readName);

    // Holds back the data of the first running read of that name until it is
    // resumed: what arrives meanwhile waits in the reply, whose buffer, once
    // full, makes the server wait. A paused read is not waiting on the
    // network, so its stall limit does not count; nor does it complete while
    // data it holds back waits. False when no read of that name runs.
    bool PauseUrlRead(const QString& readName);
    bool ResumeUrlRead(const QString& readName);

    // How long a read may go without receiving anything before it fails. Only
    // the time spent waiting on the network counts: while a handler of a
    // notification of the read runs (and perhaps lets events run), the read
    // is not waiting, and the count starts afresh when the handler returns.
    void SetStallLimit(int milliseconds) { stallLimitMs_ = milliseconds; }

signals:
    // The first progress notification of an answer comes as soon as its head
    // is in, with no bytes; every one carries the announced size.
    void UrlReadProgress(const UrlReadState& state);
    void UrlReadComplete(const UrlReadState& state);

private:
    struct Read;

    Read* find(const QString& readName);
    Read* find(const QNetworkReply* reply);
    Read* find(quint64 serial);
    void request(Read& read, const QUrl& url);
    bool resendOnce(Read& read);
    void setPaused(Read& read, bool paused);
    // Restarts the stall count of a read that waits on the network.
    void watch(Read& read);
    void onMetaData(QNetworkReply* reply);
    void followRedirect(Read& read);
    void onData(QNetworkReply* reply);
    void onFinished(QNetworkReply* reply);
    void onStalled(Read& read);
    void fail(Read& read, const QString& reason);
    void queueDelivery(Read& read);
    void deliverPending(Read& read);
    void complete(Read& read);
    // Ends the reply's transfer quietly.
    void stop(QNetworkReply& reply);
    void forget(Read& read);
    UrlReadState stateOf(const Read& read, int status) const;

    QNetworkAccessManager* network_;
    std::list<std::unique_ptr<Read>> reads_;
    int stallLimitMs_ = DefaultStallLimitMs;
    quint64 nextSerial_ = 0;
};
