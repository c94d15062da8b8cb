// Setting up the embedded web library once.
#include "kernel/source/debugger/WebLibrary.h"

#include "kernel/source/threading/ZtThreadUtils.h"

#include <civetweb.h>

namespace kernel::debugger {

namespace {

const char initKey = 0;

void initialise()
{
    mg_init_library(0);
}

}

void initWebLibrary()
{
    ZtThreadUtils_doOnce(&initKey, initialise);
}

}
