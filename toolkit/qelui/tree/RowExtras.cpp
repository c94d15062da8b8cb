// Tree row side table: entries by row, and rows by drag serial.
#include "toolkit/qelui/tree/RowExtras.h"

#include <unordered_map>

namespace qelui::controls {

namespace {

// Allocated once and never freed, so a row that goes during static destruction still finds a live
// table.
std::unordered_map<const UI_MultiColumnTreeRow*, RowExtras>& entries()
{
    static auto* table = new std::unordered_map<const UI_MultiColumnTreeRow*, RowExtras>;
    return *table;
}

std::unordered_map<uint64_t, UI_MultiColumnTreeRow*>& bySerial()
{
    static auto* table = new std::unordered_map<uint64_t, UI_MultiColumnTreeRow*>;
    return *table;
}

}

// The flag on the row spares rows without an entry the hash lookup. Make and Drop must therefore
// keep flag and table in step.
RowExtras* RowExtras::Find(const UI_MultiColumnTreeRow* row)
{
    if (!row->Has(UI_MultiColumnTreeRow::kHasExtras))
        return nullptr;
    const auto found = entries().find(row);
    return found == entries().end() ? nullptr : &found->second;
}

// Returns the existing entry unchanged or a new default one. The reference survives later
// insertions, and ends when the row is dropped.
RowExtras& RowExtras::Make(UI_MultiColumnTreeRow* row)
{
    row->Set(UI_MultiColumnTreeRow::kHasExtras, true);
    return entries()[row];
}

void RowExtras::Drop(UI_MultiColumnTreeRow* row)
{
    const auto found = entries().find(row);
    if (found == entries().end())
        return;
    // The serial is read from the entry, so it is removed before the entry is. From then on
    // FindBySerial gives null for it.
    if (found->second.serial != 0)
        bySerial().erase(found->second.serial);
    // The custom child may hold the last reference to something that looks rows up: it goes after the entry.
    const ui::UI_NodeP child = std::move(found->second.customChild);
    entries().erase(found);
    row->Set(UI_MultiColumnTreeRow::kHasExtras, false);
}

// Counting starts at 1, which leaves 0 to mean that no serial was given yet. Asking for a serial
// creates the row's entry.
uint64_t RowExtras::SerialOf(UI_MultiColumnTreeRow* row)
{
    static uint64_t last = 0;
    RowExtras& extras = Make(row);
    if (extras.serial == 0) {
        extras.serial = ++last;
        bySerial()[extras.serial] = row;
    }
    return extras.serial;
}

UI_MultiColumnTreeRow* RowExtras::FindBySerial(uint64_t serial)
{
    const auto found = bySerial().find(serial);
    return found == bySerial().end() ? nullptr : found->second;
}

}
