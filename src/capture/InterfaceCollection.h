#pragma once

#include "capture/cInterface.h"

#include <optional>
#include <vector>

// The interfaces a Sniffer found, numbered from 1 for its host.
class InterfaceCollection {
public:
    int Count() const { return static_cast<int>(items_.size()); }

    // Nothing for an index outside 1..Count.
    std::optional<cInterface> Item(int Index) const
    {
        if (Index < 1 || Index > Count())
            return std::nullopt;
        return items_[static_cast<size_t>(Index - 1)];
    }

    void Add(const cInterface& Item) { items_.push_back(Item); }

private:
    std::vector<cInterface> items_;
};
