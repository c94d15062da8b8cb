// The test-run switches.
#include "app/core/RunFlags.h"

namespace pelisca {

RunFlags& runFlags()
{
    static RunFlags flags;
    return flags;
}

}
