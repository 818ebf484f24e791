#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QTime>
#include <QVector>

#include <optional>

// One job of the download list. All values are text; Path ends in "/".
struct DownloadRow {
    QString Key;
    QString Name;
    QString Status;
    QString Path;
    QString URL;
    QString OrignalName;
    QString ConvertType;
};

// The download list: one row per job, appended at the end and never
// reordered, so that queue order is row order. Rows are found by key only:
// handlers that let events run may find the rows moved or gone when they
// come back. Nothing of it is saved.
class DownloadList : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Name, Status, Path, URL, OrignalName, ConvertType, ColumnCount };

    explicit DownloadList(QObject* parent = nullptr);

    // "Key" and the time of day without colons (Key153045).
    static QString NewKey(const QTime& now);

    // Appends the row under its key, or under the key with "-2", "-3"...
    // when a row already has it; returns the key the row got.
    QString AddRow(const DownloadRow& row);
    // Removes the row under key; false when there is none.
    bool RemoveRow(const QString& key);

    std::optional<DownloadRow> Find(const QString& key) const;
    bool Contains(const QString& key) const { return RowOf(key) >= 0; }
    // The row's position now, or -1.
    int RowOf(const QString& key) const;
    // The key of the row at a position, or the empty text.
    QString KeyAt(int row) const;
    int Count() const { return int(rows_.size()); }
    // The first row from the top whose status is waiting, or the empty text.
    QString FirstWaiting() const;
    // Rows whose job is queued or transferring.
    int QueuedOrTransferring() const;

    // Each does nothing when the row is gone.
    void SetStatus(const QString& key, const QString& status);
    void SetName(const QString& key, const QString& name);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void Set(const QString& key, Column column, const QString& value);
    static QString& Field(DownloadRow& row, Column column);
    static const QString& Field(const DownloadRow& row, Column column);

    QVector<DownloadRow> rows_;
};
