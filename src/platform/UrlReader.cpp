#include "UrlReader.h"

#include "platform/RequestHeaderFields.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>

namespace {

// The reply is read in steps of at most this much: large enough to keep up
// with a fast server, small enough that memory stays flat.
constexpr qint64 ReadBufferBytes = 1 << 20;

// A server's own text goes no longer than this into a failure reason.
constexpr qsizetype MaxEncodingShown = 40;

bool IsFetchedScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString SchemeRefusal(const QUrl& url)
{
    return QStringLiteral("Only http and https addresses are downloaded, not %1: addresses").arg(url.scheme());
}

// The host as the address writes it: the authority between the "//" after
// the scheme and the path, without user information and port. QUrl keeps no
// host of an address it refuses, so the text is read here to tell what is
// wrong with it.
QString WrittenHost(const QString& target)
{
    const qsizetype start = target.indexOf(QLatin1Char(':')) + 1;
    if (!QStringView(target).sliced(start).startsWith(u"//"))
        return QString();
    qsizetype end = start + 2;
    while (end < target.size() && !QStringView(u"/?#").contains(target[end]))
        ++end;
    QString host = target.mid(start + 2, end - start - 2);
    host.remove(0, host.lastIndexOf(QLatin1Char('@')) + 1);
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > host.lastIndexOf(QLatin1Char(']')))
        host.truncate(colon);
    return host;
}

bool IsValidHost(const QString& host)
{
    QUrl check;
    check.setHost(host);
    return check.isValid() && !check.host().isEmpty();
}

// Why target cannot be fetched, in words; empty when it can. Addresses are
// built from captured traffic, so the host may be missing or malformed.
QString Refusal(const QString& target)
{
    const QUrl url(target);
    if (url.scheme().isEmpty())
        return QStringLiteral("Not a valid web address: %1").arg(target);
    if (!IsFetchedScheme(url))
        return SchemeRefusal(url);
    if (url.isValid() && !url.host().isEmpty())
        return QString();
    const QString host = WrittenHost(target);
    if (host.isEmpty())
        return QStringLiteral("The address has no host");
    if (!IsValidHost(host))
        return QStringLiteral("The host name is not valid");
    return QStringLiteral("Not a valid web address: %1").arg(target);
}

// The network layer reads at most 100 header fields of an HTTP/1 answer, each
// of at most 100 KB. When a head breaks these limits (or has a malformed line)
// it drops every field, and reads the body without its length, its transfer
// coding or a redirect's target, until the connection ends: a kept-alive
// connection never does. An answer that really has no field cannot be told
// apart from one whose fields were dropped, and is refused as well.
bool HeaderUnreadable(const QNetworkReply& reply)
{
    return reply.rawHeaderList().isEmpty() && !reply.attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
}

} // namespace

// One running read. Notifications of a read never overlap: what the reply
// reports while a notification is being handled (a handler may let events
// run) waits, and is delivered in order when that handler returns.
//
// Notifications are never sent from inside a signal of the reply or of the
// stall timer but from an event of the reader's own: a handler may delete the
// reader, and with it the reply and the timer, which must not happen while
// they are still emitting.
struct UrlReader::Read {
    // Tells the read apart from any later one, for a delivery that was queued
    // before the read ended.
    quint64 serial = 0;
    QString name;
    bool alwaysFromServer = false;
    // The URL the read began with, and the browser's headers for it.
    QUrl first;
    RequestHeaders headers;
    QNetworkReply* reply = nullptr;
    QTimer stall;
    QSet<QUrl> visited;
    // Where the current answer redirects to (empty when it does not).
    QUrl redirect;
    qint64 received = 0;
    qint64 announced = 0;
    bool headersPending = false;
    bool finishPending = false;
    bool delivering = false;
    bool deliveryQueued = false;
    // Set while the owner holds the data back (PauseUrlRead).
    bool paused = false;
    // Set once the current request was sent again (resendOnce).
    bool resent = false;
    // Set once the read has ended or was cancelled: it sends nothing more.
    bool ended = false;
    QString failure;
    // Set when the read is failed on purpose (an error status, a redirect
    // that is not followed, a stall): what else the reply holds is not the
    // file and is not delivered. The bytes of a reply that breaks off are.
    bool refused = false;
};

UrlReader::UrlReader(QObject* parent)
    : QObject(parent)
    , network_(new QNetworkAccessManager(this))
{
}

UrlReader::~UrlReader()
{
    for (const auto& read : reads_) {
        stop(*read->reply);
        delete read->reply;
    }
}

bool UrlReader::BeginUrlRead(const QString& target, const QString& readName, int asyncReadOptions, QString* error,
                             const RequestHeaders& headers)
{
    const QString refusal = Refusal(target);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    const QUrl url(target);

    auto read = std::make_unique<Read>();
    read->serial = ++nextSerial_;
    read->name = readName;
    read->alwaysFromServer = asyncReadOptions & AlwaysFromServer;
    read->first = url;
    read->headers = headers;
    read->visited.insert(url.adjusted(QUrl::RemoveFragment));
    read->stall.setSingleShot(true);
    read->stall.setInterval(stallLimitMs_);
    connect(&read->stall, &QTimer::timeout, this, [this, stalled = read.get()] { onStalled(*stalled); });
    request(*read, url);
    reads_.push_back(std::move(read));
    return true;
}

// Sends the GET of url for the read. Redirects are followed here rather than
// by the network layer, which loses a redirect whose server closes the
// connection after it.
void UrlReader::request(Read& read, const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The file is saved byte for byte as the server has it: a compressed
    // transfer would be unpacked and no longer match the announced size.
    request.setRawHeader("Accept-Encoding", "identity");
    for (const HeaderField& field : RequestHeaderFields(read.headers, read.first, url))
        request.setRawHeader(field.name, field.value);
    if (read.alwaysFromServer)
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    read.redirect = QUrl();
    read.reply = network_->get(request);
    read.reply->setReadBufferSize(ReadBufferBytes);
    QNetworkReply* reply = read.reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { onMetaData(reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onData(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
    watch(read);
}

void UrlReader::watch(Read& read)
{
    if (!read.delivering && !read.paused && !read.finishPending)
        read.stall.start();
}

bool UrlReader::CancelUrlRead(const QString& readName)
{
    Read* read = find(readName);
    if (!read)
        return false;
    read->ended = true;
    read->stall.stop();
    stop(*read->reply);
    if (!read->delivering)
        forget(*read);
    return true;
}

bool UrlReader::PauseUrlRead(const QString& readName)
{
    Read* read = find(readName);
    if (!read)
        return false;
    setPaused(*read, true);
    return true;
}

bool UrlReader::ResumeUrlRead(const QString& readName)
{
    Read* read = find(readName);
    if (!read)
        return false;
    setPaused(*read, false);
    return true;
}

// The data held back is delivered from the reader's own event, as always:
// the owner may resume from inside a notification of the read.
void UrlReader::setPaused(Read& read, bool paused)
{
    if (read.paused == paused)
        return;
    read.paused = paused;
    if (paused) {
        read.stall.stop();
        return;
    }
    watch(read);
    queueDelivery(read);
}

UrlReader::Read* UrlReader::find(const QString& readName)
{
    for (const auto& read : reads_)
        if (!read->ended && read->name == readName)
            return read.get();
    return nullptr;
}

UrlReader::Read* UrlReader::find(quint64 serial)
{
    for (const auto& read : reads_)
        if (read->serial == serial)
            return read.get();
    return nullptr;
}

UrlReader::Read* UrlReader::find(const QNetworkReply* reply)
{
    for (const auto& read : reads_)
        if (read->reply == reply)
            return read->ended ? nullptr : read.get();
    return nullptr;
}

void UrlReader::onMetaData(QNetworkReply* reply)
{
    Read* read = find(reply);
    if (!read)
        return;
    watch(*read);
    if (HeaderUnreadable(*reply)) {
        fail(*read,
             QStringLiteral("The header of the server's answer could not be read (no fields, more than 100 fields, "
                            "a field over 100 KB or a malformed line)"));
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl location = QUrl::fromEncoded(reply->rawHeader("Location"));
    if (status >= 300 && status < 400 && !location.isEmpty()) {
        read->redirect = reply->url().resolved(location);
        return;
    }
    if (status >= 300) {
        const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        fail(*read, QStringLiteral("The server answered %1 %2").arg(status).arg(phrase).trimmed());
        return;
    }
    // Only the file as it is was asked for: a packed body saved as it came
    // would be a corrupt file that looks finished.
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") {
        fail(*read, QStringLiteral("The server sent the file packed (%1) although it was asked for it as it is")
                        .arg(QString::fromLatin1(encoding.left(MaxEncodingShown))));
        return;
    }
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    read->announced = known && length > 0 ? length : 0;
    read->headersPending = true;
    queueDelivery(*read);
}

void UrlReader::followRedirect(Read& read)
{
    const QUrl next = read.redirect;
    if (!IsFetchedScheme(next)) {
        fail(read, QStringLiteral("Redirected to %1. ").arg(next.toString()) + SchemeRefusal(next));
        return;
    }
    const QUrl key = next.adjusted(QUrl::RemoveFragment);
    if (read.visited.contains(key)) {
        fail(read, QStringLiteral("Redirect loop: %1 was reached before").arg(next.toString()));
        return;
    }
    if (read.visited.size() > MaxRedirects) {
        fail(read, QStringLiteral("More than %1 redirects").arg(MaxRedirects));
        return;
    }
    read.visited.insert(key);
    read.resent = false;
    read.reply->disconnect(this);
    read.reply->deleteLater();
    request(read, next);
}

void UrlReader::onData(QNetworkReply* reply)
{
    Read* read = find(reply);
    if (!read)
        return;
    watch(*read);
    // The body of a redirect is not the file.
    if (!read->redirect.isEmpty())
        reply->skip(reply->bytesAvailable());
    else
        queueDelivery(*read);
}

void UrlReader::onFinished(QNetworkReply* reply)
{
    Read* read = find(reply);
    if (!read)
        return;
    if (!read->redirect.isEmpty() && reply->error() == QNetworkReply::NoError) {
        followRedirect(*read);
        return;
    }
    if (resendOnce(*read))
        return;
    read->stall.stop();
    if (reply->error() != QNetworkReply::NoError && read->failure.isEmpty())
        read->failure = reply->error() == QNetworkReply::RemoteHostClosedError
            ? QStringLiteral("The server closed the connection before the whole file arrived")
            : reply->errorString();
    read->finishPending = true;
    queueDelivery(*read);
}

// A GET whose connection closed before any byte of the answer came is sent
// once more, as browsers do. A server may close a kept-alive connection just
// as the next request goes out on it, and the network layer does not always
// send the request again itself: when several of its connections to a host
// are opened again at once, it may close a fresh one before the request was
// written and fail the request as if the server had closed it.
bool UrlReader::resendOnce(Read& read)
{
    QNetworkReply& reply = *read.reply;
    if (read.resent || reply.error() != QNetworkReply::RemoteHostClosedError
        || reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    read.resent = true;
    const QUrl url = reply.request().url();
    reply.disconnect(this);
    reply.deleteLater();
    request(read, url);
    return true;
}

void UrlReader::onStalled(Read& read)
{
    if (!read.ended)
        fail(read, QStringLiteral("No data arrived for %1 seconds").arg(read.stall.interval() / 1000.0));
}

// The reply is let go rather than aborted: an answer with an error status
// is about to fail by itself, and aborting it first would report a second
// error. Deleting the reply, once the completion is delivered, ends whatever
// transfer it still has.
void UrlReader::fail(Read& read, const QString& reason)
{
    read.failure = reason;
    read.refused = true;
    read.finishPending = true;
    read.stall.stop();
    read.reply->disconnect(this);
    queueDelivery(read);
}

void UrlReader::queueDelivery(Read& read)
{
    if (read.deliveryQueued)
        return;
    read.deliveryQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, serial = read.serial] {
            if (Read* queued = find(serial)) {
                queued->deliveryQueued = false;
                deliverPending(*queued);
            }
        },
        Qt::QueuedConnection);
}

// Sends what the reply has for this read, one notification at a time, unless
// a notification of it is being handled already (that one sends the rest).
// A paused read keeps its data, and its completion comes after that data.
// The read does not wait on the network while its handlers run, so its stall
// count stops, and starts afresh once they are done.
void UrlReader::deliverPending(Read& read)
{
    if (read.delivering)
        return;
    read.delivering = true;
    read.stall.stop();
    const QPointer<UrlReader> self(this);
    while (!read.ended) {
        // The bytes of the file that the reply still holds.
        const bool holding = !read.refused && read.reply->bytesAvailable() > 0;
        if (read.headersPending && !read.refused) {
            read.headersPending = false;
            emit UrlReadProgress(stateOf(read, StatusBeginData));
        } else if (holding && !read.paused) {
            UrlReadState state = stateOf(read, StatusData);
            state.Value = read.reply->read(ReadBufferBytes);
            read.received += state.Value.size();
            state.BytesRead = read.received;
            emit UrlReadProgress(state);
        } else if (read.finishPending && !holding) {
            complete(read);
        } else {
            break;
        }
        // A handler may have deleted the reader, and the read with it.
        if (!self)
            return;
    }
    read.delivering = false;
    if (read.ended)
        forget(read);
    else
        watch(read);
}

void UrlReader::complete(Read& read)
{
    if (read.failure.isEmpty() && read.announced > 0 && read.received != read.announced)
        read.failure = QStringLiteral("The server sent %1 of the %2 bytes it announced")
                           .arg(read.received)
                           .arg(read.announced);
    read.ended = true;
    UrlReadState state = stateOf(read, read.failure.isEmpty() ? StatusFinished : StatusFailed);
    state.Error = read.failure;
    emit UrlReadComplete(state);
}

// A reply that reported an error has ended its transfer already, though it
// may not have said finished yet: aborting it would report a second error.
void UrlReader::stop(QNetworkReply& reply)
{
    reply.disconnect(this);
    if (!reply.isFinished() && reply.error() == QNetworkReply::NoError)
        reply.abort();
}

void UrlReader::forget(Read& read)
{
    read.reply->disconnect(this);
    read.reply->deleteLater();
    reads_.remove_if([&read](const std::unique_ptr<Read>& entry) { return entry.get() == &read; });
}

UrlReadState UrlReader::stateOf(const Read& read, int status) const
{
    UrlReadState state;
    state.ReadName = read.name;
    state.BytesRead = read.received;
    state.BytesMax = read.announced;
    state.StatusCode = status;
    return state;
}
