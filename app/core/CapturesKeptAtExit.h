// Keeping the captures never saved when the process ends through exit() before the program's own end: the platform
// plugin ends the program so when its display server goes away, which at a logout often comes before any signal.
#pragma once

namespace pelisca {

// Stops the listener and keeps the captures never saved in the folder of recovered captures, as an end without asking
// does; once per process, later calls do nothing.
void keepUnsavedCapturesOnce();

// From now until disarmed, an exit() keeps the captures never saved (keepUnsavedCapturesOnce) before the process goes.
void armCaptureKeepingAtExit();
// The program's own end has settled what becomes of its captures: an exit() keeps nothing more.
void disarmCaptureKeepingAtExit();

}
