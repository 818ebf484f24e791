#pragma once

#include "platform/UrlReader.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class QSaveFile;

// Runs any number of transfers at once, each known by the name of the file it
// is saved to. The detected-file dialog uses it as a size probe.
//
// The transfer table holds a placeholder entry at index 0; real transfers
// occupy 1..n in the order they were started, each with a state byte:
// 255 running, 6 finished, 0 failed.
class Downloader : public QObject {
    Q_OBJECT

public:
    static constexpr quint8 Running = 255;

    explicit Downloader(QObject* parent = nullptr);
    ~Downloader() override;

    // Starts fetching URL into SaveFile (a relative name lies in the current
    // folder), sending the browser's headers as the reader does. index is not
    // used. Returns quietly, adding nothing, when the fetch cannot be
    // started; the reason then goes to refusal when given.
    void BeginDownload(const QString& URL, const QString& SaveFile, int index, int AsyncReadOptions = 0,
                       QString* refusal = nullptr, const RequestHeaders& headers = {});

    // Stops every transfer and empties the table; always true.
    bool CancelAllDownload();

    const QStringList& SaveFiles() const { return saveFiles_; }
    const QList<quint8>& States() const { return states_; }
    UrlReader& Reader() { return reader_; }

signals:
    void DownloadProgress(qint64 CurBytes, qint64 MaxBytes, const QString& SaveFile);
    void DownloadError(const QString& SaveFile);
    void DownloadComplete(qint64 MaxBytes, const QString& SaveFile);
    void DownloadAllComplete(const QStringList& FileNotDownload);

private:
    // The body is kept in a temporary file beside the save file and only
    // takes the save file's place once it has arrived whole.
    struct Transfer {
        QString saveFile;
        std::unique_ptr<QSaveFile> body;
    };

    void onProgress(const UrlReadState& state);
    void onComplete(const UrlReadState& state);
    bool store(Transfer& transfer, const QByteArray& bytes);
    bool commit(Transfer& transfer);
    void setState(const QString& saveFile, int status);
    void checkAllComplete();

    UrlReader reader_;
    QStringList saveFiles_;
    QList<quint8> states_;
    // Running transfers by the name of their read.
    std::map<QString, Transfer> transfers_;
    quint64 nextRead_ = 0;
};
