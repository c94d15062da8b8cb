// The sort method of a moved column moves with it.
#include "panels/control/SortMethodMoves.h"

#include <algorithm>

namespace panels::control {

// Moves one column's sort method to its new position by rotating only the stretch between the two
// places.
void moveSortMethod(std::vector<int32_t>& methods, int32_t from, int32_t to)
{
    const int64_t count = int64_t(methods.size());
    const int64_t target = to == -1 ? count : to;
    if (from < 0 || from >= count || target < 0 || target > count || target == from || target == from + 1)
        return;
    const auto at = [&methods](int64_t position) { return methods.begin() + position; };
    // With methods 1, 2, 3, 4, from 0 and to 3 give 2, 3, 1, 4.
    if (from < target)
        std::rotate(at(from), at(from + 1), at(target));
    else
        std::rotate(at(target), at(from), at(from + 1));
}

}
