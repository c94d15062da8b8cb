// Dragging rows out of a tree and dropping over its rows. Dragged rows travel as this process's id and the rows'
// serials, so that bytes from elsewhere can name no row and no address.
#include "toolkit/qelui/tree/UI_MultiColumnTree.h"

#include "toolkit/qelui/datatransfer/DataTransfer.h"
#include "toolkit/qelui/tree/RowExtras.h"

#include <QCoreApplication>

namespace qelui::controls {

namespace {

// "MCTR", the process id (64 bits), the count (32 bits), then a 64-bit serial per row; all little-endian.
constexpr uint8_t kMagic[4] = {'M', 'C', 'T', 'R'};
// 4 bytes of magic, 8 of process id and 4 of count; the serials start here.
constexpr size_t kHeaderSize = 16;

// Writes the lowest byte first by shifting, whatever the machine's own byte order: 0x0102 in two
// bytes becomes 02 01.
void put(std::vector<uint8_t>& bytes, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Does no range check, so the caller must know that size bytes exist from at on.
uint64_t get(const std::vector<uint8_t>& bytes, size_t at, int size)
{
    uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= static_cast<uint64_t>(bytes[at + static_cast<size_t>(i)]) << (8 * i);
    return value;
}

uint64_t processId() { return static_cast<uint64_t>(QCoreApplication::applicationPid()); }

// The effect proposed before the owner is asked: copy before move before link, whichever the drag
// offers first.
int32_t firstEffect(int32_t allowed)
{
    for (const int32_t effect : {datatransfer::kDropEffect_Copy, datatransfer::kDropEffect_Move,
                                 datatransfer::kDropEffect_Link}) {
        if (allowed & effect)
            return effect;
    }
    return datatransfer::kDropEffect_None;
}

}

// Null rows and rows of other trees are skipped. The serials are gathered first because the count
// written must be that of the rows kept; two rows make 32 bytes.
std::vector<uint8_t> UI_MultiColumnTree::MakeRowsDragData(const RowList& rows) const
{
    std::vector<uint64_t> serials;
    for (const RowP& row : rows) {
        if (row && row->tree_ == this)
            serials.push_back(RowExtras::SerialOf(row.get()));
    }
    std::vector<uint8_t> bytes(std::begin(kMagic), std::end(kMagic));
    put(bytes, processId(), 8);
    put(bytes, serials.size(), 4);
    for (const uint64_t serial : serials)
        put(bytes, serial, 8);
    return bytes;
}

UI_MultiColumnTree::RowList UI_MultiColumnTree::GetRowsBeingDragged(const std::vector<uint8_t>& bytes) const
{
    // The length is tested first, since the magic and the process id are read without further
    // checks. Serials mean something only within the process that gave them.
    if (bytes.size() < kHeaderSize || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()) ||
        get(bytes, 4, 8) != processId())
        return {};
    // The count must match the length exactly: 32 bytes with a count of 2 pass, 33 bytes or a
    // count of 3 give no rows.
    const uint64_t count = get(bytes, 12, 4);
    if ((bytes.size() - kHeaderSize) % 8 != 0 || (bytes.size() - kHeaderSize) / 8 != count)
        return {};
    RowList rows;
    for (size_t at = kHeaderSize; at < bytes.size(); at += 8) {
        // A row dropped since the drag began is no longer found by its serial. A row that now
        // belongs to another tree is passed over.
        Row* row = RowExtras::FindBySerial(get(bytes, at, 8));
        if (row && row->tree_ == this)
            rows.emplace_back(row);
    }
    return rows;
}

void UI_MultiColumnTree::StartRowDrag(const ui::MouseEvent& event)
{
    // The press is taken out of pressed_ at once, so that it is used up even when no drag follows.
    const RowP row = std::move(pressed_);
    if (!row || !row->Has(Row::kSelected))
        return;
    const HoldWhileCalling held(this);
    // The owner is asked first, and true means it has done the drag itself. The type and the
    // selection are tested afterwards, so they are seen as the owner's function left them.
    if (AskTreeFunction(rowsDragged_, false, event) || draggedType_.empty() || selection_.empty())
        return;
    datatransfer::OSSendData data;
    data.PutAsBytes(draggedType_, MakeRowsDragData(GetSelectedRowsSortByRowIndex()));
    data.DoDragAndDrop(datatransfer::kDropEffect_Copy | datatransfer::kDropEffect_Move);
}

void UI_MultiColumnTree::SetAllowDropOverRows(bool allow)
{
    if (!allow)
        return datatransfer::SetDropFunction(this, nullptr);
    // The function keeps a bare pointer to this tree, so it may be called only while the tree
    // lives.
    datatransfer::SetDropFunction(this, [this](ui::UI_Node*, datatransfer::DropPhase phase,
                                               const datatransfer::OSReceiveData* data, const PointF& point,
                                               int32_t allowed) { return DoDrop(phase, data, point, allowed); });
}

int32_t UI_MultiColumnTree::DoDrop(int32_t phase, const datatransfer::OSReceiveData* data, const PointF& point,
                                   int32_t allowed)
{
    const HoldWhileCalling held(this);
    RowP row;
    int32_t column = -1;
    // A leaving drag looks up no row, so the highlight goes away and the owner gets a null row.
    const bool onRow = phase != datatransfer::kDropPhase_Leave && FindCellAtPoint(point, row, column);
    // A drop ends the highlight too, though drop.row below still names the row under the point.
    const RowP over = dragOverRows_ && onRow && phase != datatransfer::kDropPhase_Drop ? row : nullptr;
    if (over != dragOver_) {
        dragOver_ = over;
        Redraw();
    }
    // The owner may overwrite this through drop.dropEffect, so it has to live until the answer is
    // worked out.
    int32_t effect = firstEffect(allowed);
    DropSupportData drop;
    drop.point = point;
    drop.receiveData = data;
    drop.dropEffect = &effect;
    drop.row = onRow ? row.get() : nullptr;
    drop.allowedEffects = allowed;
    // The cast relies on the drop phases having the same numbers as DropAction. Without an
    // installed function the fallback refuses the drop.
    const bool accepted = AskTreeFunction(dropSupport_, false, static_cast<DropAction>(phase), &drop);
    // Masking drops an effect the drag does not offer: if the owner picks move where only copy is
    // allowed, no bit remains.
    return accepted && drop.dropValid ? effect & allowed : datatransfer::kDropEffect_None;
}

}
