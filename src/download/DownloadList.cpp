/*
 * Keeps the download list as a flat vector of text rows and shows it as a table model. AddRow
 * makes each key unique, and every lookup scans for that key. SetStatus and SetName go through
 * Set, which reaches the cell through the Field switch and signals views only when the text really
 * changes. Rows are only appended at the end or removed, so queue order stays row order.
 */
#include "download/DownloadList.h"

#include "download/StatusText.h"

DownloadList::DownloadList(QObject* parent)
    : QAbstractTableModel(parent)
{
}

QString DownloadList::NewKey(const QTime& now)
{
    // With the time 15:30:45 this gives "Key153045". Two rows made in the same second get the same
    // key here, and AddRow tells them apart.
    return QStringLiteral("Key") + now.toString(QStringLiteral("HH:mm:ss")).remove(QLatin1Char(':'));
}

QString DownloadList::AddRow(const DownloadRow& row)
{
    DownloadRow added = row;
    // Each suffix is put on the key that was asked for, not on the last one tried: "Key153045",
    // then "Key153045-2", then "Key153045-3", until one is free.
    for (int number = 2; Contains(added.Key); ++number)
        added.Key = row.Key + QLatin1Char('-') + QString::number(number);
    // The new row's position is the old count, so it always goes at the end.
    const int position = Count();
    beginInsertRows(QModelIndex(), position, position);
    rows_.append(added);
    endInsertRows();
    return added.Key;
}

bool DownloadList::RemoveRow(const QString& key)
{
    const int position = RowOf(key);
    if (position < 0)
        return false;
    beginRemoveRows(QModelIndex(), position, position);
    rows_.remove(position);
    endRemoveRows();
    return true;
}

std::optional<DownloadRow> DownloadList::Find(const QString& key) const
{
    const int position = RowOf(key);
    if (position < 0)
        return std::nullopt;
    return rows_[position];
}

int DownloadList::RowOf(const QString& key) const
{
    // A linear scan that returns the first match; AddRow keeps keys unique, so there is at most
    // one.
    for (int position = 0; position < Count(); ++position)
        if (rows_[position].Key == key)
            return position;
    return -1;
}

QString DownloadList::KeyAt(int row) const
{
    return row >= 0 && row < Count() ? rows_[row].Key : QString();
}

QString DownloadList::FirstWaiting() const
{
    // Top-down, so the waiting row that was added first is started first.
    for (const DownloadRow& row : rows_)
        if (StatusText::IsWaiting(row.Status))
            return row.Key;
    return {};
}

int DownloadList::QueuedOrTransferring() const
{
    int count = 0;
    for (const DownloadRow& row : rows_)
        if (StatusText::IsQueuedOrTransferring(row.Status))
            ++count;
    return count;
}

void DownloadList::SetStatus(const QString& key, const QString& status)
{
    Set(key, Status, status);
}

void DownloadList::SetName(const QString& key, const QString& name)
{
    Set(key, Name, name);
}

void DownloadList::Set(const QString& key, Column column, const QString& value)
{
    const int position = RowOf(key);
    // When the text is the same, nothing is written and dataChanged is not sent, so repeated
    // status updates do not repaint the view.
    if (position < 0 || Field(rows_[position], column) == value)
        return;
    Field(rows_[position], column) = value;
    const QModelIndex changed = index(position, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

QString& DownloadList::Field(DownloadRow& row, Column column)
{
    // The const overload holds the switch; the row passed in here is itself non-const, so the
    // returned reference may be written.
    return const_cast<QString&>(Field(static_cast<const DownloadRow&>(row), column));
}

const QString& DownloadList::Field(const DownloadRow& row, Column column)
{
    switch (column) {
    case Name:
        return row.Name;
    case Status:
        return row.Status;
    case Path:
        return row.Path;
    case URL:
        return row.URL;
    case OrignalName:
        return row.OrignalName;
    case ConvertType:
    // ConvertType and the ColumnCount sentinel both fall through to ConvertType; data never asks
    // for ColumnCount because it checks the column first.
    case ColumnCount:
        break;
    }
    return row.ConvertType;
}

int DownloadList::rowCount(const QModelIndex& parent) const
{
    // A flat table: no cell has child rows or columns.
    return parent.isValid() ? 0 : Count();
}

int DownloadList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// A cell's whole text is also its tip: a failure's reason is often longer
// than its column.
QVariant DownloadList::data(const QModelIndex& index, int role) const
{
    // Only the display and tooltip roles give text, and only for positions inside the rows and
    // columns.
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() || index.row() >= Count() || index.column() >= ColumnCount)
        return {};
    return Field(rows_[index.row()], Column(index.column()));
}

// The captions as the list shows them: Name and Status are padded so that
// the skinned header gives them room.
QVariant DownloadList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    switch (section) {
    case Name:
        return QStringLiteral("Name") + QString(15, QLatin1Char(' '));
    case Status:
        return QStringLiteral("Status") + QString(40, QLatin1Char(' '));
    case Path:
        return QStringLiteral("Path");
    case URL:
        return QStringLiteral("URL");
    case OrignalName:
        return QStringLiteral("OrignalName");
    case ConvertType:
        return QStringLiteral("ConvertType");
    default:
        return {};
    }
}
