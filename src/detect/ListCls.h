#pragma once

#include <QString>
#include <QStringList>

// A small list of texts in insertion order.
class ListCls {
public:
    // The text at 0-based position index; the empty text when there is none.
    QString List(qsizetype index) const { return items_.value(index); }
    qsizetype ListCount() const { return items_.size(); }
    void AddItem(const QString& Item) { items_.append(Item); }
    void Clear() { items_.clear(); }

private:
    QStringList items_;
};
