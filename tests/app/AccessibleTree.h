#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QObject>
#include <QString>
#include <QStringList>

// The accessible tree of a window as assistive technology reads it through
// the accessibility bus: what each visible object is, what it is called and
// whether a user acts on it.
namespace AccessibleTree {

// A user acts on it: it takes the keyboard focus, performs an action, or is
// of a kind users operate.
inline bool IsInteractive(QAccessibleInterface& node)
{
    if (node.state().focusable)
        return true;
    if (QAccessibleActionInterface* actions = node.actionInterface()) {
        QStringList names = actions->actionNames();
        names.removeAll(QAccessibleActionInterface::setFocusAction());
        if (!names.isEmpty())
            return true;
    }
    switch (node.role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Link:
    case QAccessible::List:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::RadioButton:
    case QAccessible::Table:
    case QAccessible::Tree:
        return true;
    default:
        return false;
    }
}

// An item view's cells and headers are named by their texts; the view
// itself is what is checked here.
inline bool HoldsItems(QAccessibleInterface& node)
{
    const QAccessible::Role role = node.role();
    return role == QAccessible::Table || role == QAccessible::Tree || role == QAccessible::List;
}

inline QString Describe(QAccessibleInterface& node)
{
    const QObject* object = node.object();
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::number(node.role(), 16), node.text(QAccessible::Name),
             object ? QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ') + object->objectName()
                    : QStringLiteral("-"));
}

// Calls visit on every visible object under root (root included), item
// views' cells and headers left out.
template <typename Visit>
void Walk(QAccessibleInterface* root, const Visit& visit)
{
    if (!root || root->state().invisible)
        return;
    visit(*root);
    if (HoldsItems(*root))
        return;
    for (int index = 0; index < root->childCount(); ++index)
        Walk(root->child(index), visit);
}

// The visible interactive objects under the window that have no name.
inline QStringList Nameless(QObject* window)
{
    QStringList nameless;
    Walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface& node) {
        if (IsInteractive(node) && node.text(QAccessible::Name).trimmed().isEmpty())
            nameless.append(Describe(node));
    });
    return nameless;
}

// The names of the visible interactive objects under the window, in tree
// order.
inline QStringList InteractiveNames(QObject* window)
{
    QStringList names;
    Walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface& node) {
        if (IsInteractive(node))
            names.append(node.text(QAccessible::Name));
    });
    return names;
}

// The accessible interface of one object.
inline QAccessibleInterface* Of(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace AccessibleTree
