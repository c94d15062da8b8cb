// Copies of descriptors through fcntl, close-on-exec from the start.
#include "platform/descriptors/CloseOnExec.h"

#include <fcntl.h>

namespace platform {

int duplicateCloseOnExec(int descriptor) { return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0); }

}
