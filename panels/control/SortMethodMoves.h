// Keeping the sort methods of a control's columns in step when the user moves a column.
#pragma once

#include <cstdint>
#include <vector>

namespace panels::control {

// The column at `from` was moved to insertion position `to` of the old order (-1: after the last).
// Moving right, its method lands at to - 1 and those between shift left; moving left, it lands at to
// and those between shift right. Nothing changes for to = from or from + 1, or outside the methods.
void moveSortMethod(std::vector<int32_t>& methods, int32_t from, int32_t to);

}
