// The process-wide list of transit extensions, in registration order.
#include "kernel/source/transit/TransitExtensions.h"

#include "kernel/source/lua_native_interface/ProgramErrors.h"

#include <mutex>
#include <vector>

namespace {

// Keeps the registered extensions in one list under a mutex and picks the first whose accept takes
// a type, so the earlier registration wins an overlap. Entries are copied in and out, so a found
// one stays usable after the lock is released, even while the list grows.
std::mutex& extensionsMutex()
{
    static auto* mutex = new std::mutex;  // outlives every thread that packs
    return *mutex;
}

std::vector<ZtTransitExtension>& extensions()
{
    static auto* list = new std::vector<ZtTransitExtension>;
    return *list;
}

}

namespace kernel::transit {

bool findExtension(int type, ZtTransitExtension& extension)
{
    std::lock_guard<std::mutex> lock(extensionsMutex());
    for (const ZtTransitExtension& candidate : extensions()) {
        // accept runs under a mutex that is not recursive, so it must not register or look up
        // extensions itself.
        if (candidate.accept(type)) {
            extension = candidate;
            return true;
        }
    }
    return false;
}

ZtTransitExtension extensionFor(int type)
{
    ZtTransitExtension extension{};
    ZT_REQUIRE_AS(findExtension(type, extension), "findExtension( type )");
    return extension;
}

}

void registerTransitExtension(const ZtTransitExtension* extension)
{
    ZT_REQUIRE(extension);
    ZT_REQUIRE(extension->accept && extension->pack && extension->unpack && extension->sizeOf);
    std::lock_guard<std::mutex> lock(extensionsMutex());
    extensions().push_back(*extension);
}
