// The interpreter of layout-solve scripts: views added to a layout solver, solved, their placements printed.
#pragma once

#include <istream>
#include <ostream>

namespace layoutsolve {

// Runs the script's lines in order. Returns the exit status: 0, 2 after a bad line ("line N: reason" on err),
// 3 when a solve threw ("layout-solve: MESSAGE" on err).
int RunLayoutScript(std::istream& script, std::ostream& out, std::ostream& err);

} // namespace layoutsolve
