#include "ui/header/ModifyListView.h"

#include "ui/header/ListHeaderSkin.h"
#include "ui/header/SkinnedHeader.h"

#include <QColor>
#include <QTreeView>

namespace {

QColor FromWindowsColor(uint32_t color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// The list's skinned header: the one in place, or the one kept hidden beside
// the list's own header, made on first use.
SkinnedHeader& SkinnedHeaderOf(QTreeView& list)
{
    if (auto* header = list.findChild<SkinnedHeader*>(QString(), Qt::FindDirectChildrenOnly))
        return *header;
    auto* header = new SkinnedHeader(&list);
    header->hide();
    return *header;
}

// Puts incoming in place of the list's current header, with its sections
// (sizes, order, hidden columns) and its visibility. The outgoing header
// stays a hidden child of the list, cut off from the list's slots, ready to
// go back.
void SwapHeader(QTreeView& list, QHeaderView& incoming)
{
    QHeaderView* outgoing = list.header();
    const QByteArray sections = outgoing->saveState();
    incoming.setVisible(!list.isHeaderHidden());
    // The list deletes a replaced header that it owns.
    outgoing->setParent(nullptr);
    QObject::disconnect(outgoing, nullptr, &list, nullptr);
    list.setHeader(&incoming);
    outgoing->setParent(&list);
    outgoing->hide();
    incoming.restoreState(sections);
    // Makes the list lay its header and rows out again for the new header's height.
    emit incoming.geometriesChanged();
}

} // namespace

void SkinListHeader(QTreeView& list, uint32_t ColorA, uint32_t ColorB, uint32_t ColorC, int32_t Size)
{
    SkinnedHeaderOf(list).setSkin(MakeListHeaderSkin(FromWindowsColor(ColorA), FromWindowsColor(ColorB),
                                                     FromWindowsColor(ColorC), Size,
                                                     list.palette().color(QPalette::Button)));
}

void SetHeaderTextColor(QTreeView& list, uint32_t Color)
{
    SkinnedHeaderOf(list).setTextNormalColor(FromWindowsColor(Color));
}

void SetHeaderHotTextColor(QTreeView& list, uint32_t Color)
{
    SkinnedHeaderOf(list).setTextResalteColor(FromWindowsColor(Color));
}

void HookListHeader(QTreeView& list)
{
    SkinnedHeader& skinned = SkinnedHeaderOf(list);
    if (list.header() == &skinned)
        return;
    skinned.setPrevHeader(list.header());
    SwapHeader(list, skinned);
    skinned.setIndice(-1);
}

void UnhookListHeader(QTreeView& list)
{
    auto* skinned = qobject_cast<SkinnedHeader*>(list.header());
    if (skinned == nullptr || skinned->PrevHeader() == nullptr)
        return;
    SwapHeader(list, *skinned->PrevHeader());
}
