// qellua-run's --print-dialogs: each described dialog, as it is shown, printed with its named controls.
#pragma once

namespace qellua_run {

// From now on prints "dialog W H TITLE" and "control NAME CLASS L T W H" per named control (client coordinates)
// to standard output for every described dialog shown modally.
void PrintShownDialogs();

}
