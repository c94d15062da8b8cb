// Copies of descriptors that the programs the process starts do not get.
#pragma once

namespace platform {

// A copy of the open descriptor, close-on-exec (unlike dup's); -1 with errno set when none could be made.
int duplicateCloseOnExec(int descriptor);

}
