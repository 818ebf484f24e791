#pragma once

#include <QString>

// A list a host lets the converter control fill: the window's format combo
// box, or a plain list in a command-line tool.
class ListControl {
public:
    virtual ~ListControl() = default;
    virtual void Clear() = 0;
    virtual void AddItem(const QString& Item) = 0;
};
