// The registry of surface proxies by drawing context (main thread only).
#include "qellua/ui/SurfaceRegistry.h"

#include "qellua/ui/SurfaceProxy.h"

#include <algorithm>
#include <map>
#include <vector>

namespace qellua::vellam {

namespace {

// Maps each drawing context to the proxies of its own surface, which die with it, and to the
// proxies that merely use it, which only lose their context pointer. The lists hold raw pointers
// into Lua userdata, so a proxy must be forgotten before its memory goes. An entry appears on
// first registration and goes when the context ends or a removal leaves both lists empty.
struct ContextEntry {
    std::vector<SurfaceProxy*> own;
    std::vector<SurfaceProxy*> users;
};

std::map<const qelui::vellam::Vellam*, ContextEntry>& Registry()
{
    static std::map<const qelui::vellam::Vellam*, ContextEntry> registry;
    return registry;
}

void Erase(std::vector<SurfaceProxy*>& list, SurfaceProxy* proxy)
{
    list.erase(std::remove(list.begin(), list.end(), proxy), list.end());
}

// Removes the proxy from every list of users, and with own from every list of own surfaces.
void Forget(SurfaceProxy* proxy, bool own)
{
    auto& registry = Registry();
    for (auto it = registry.begin(); it != registry.end();) {
        if (own)
            Erase(it->second.own, proxy);
        Erase(it->second.users, proxy);
        // Erasing yields the following iterator, so the walk goes on after an emptied entry is
        // dropped.
        it = it->second.own.empty() && it->second.users.empty() ? registry.erase(it) : std::next(it);
    }
}

}

void RegisterOwnSurfaceProxy(const qelui::vellam::Vellam* context, SurfaceProxy* proxy)
{
    Registry()[context].own.push_back(proxy);
}

void SetContextUser(qelui::vellam::Vellam* context, SurfaceProxy* proxy)
{
    // A proxy uses one context at a time, so its older listing goes first. Its listing as an own
    // surface stays, and ending that context still kills it.
    Forget(proxy, false);
    proxy->context = context;
    Registry()[context].users.push_back(proxy);
}

void ForgetSurfaceProxy(SurfaceProxy* proxy)
{
    Forget(proxy, true);
}

void EndContext(const qelui::vellam::Vellam* context)
{
    auto& registry = Registry();
    const auto it = registry.find(context);
    if (it == registry.end())
        return;
    for (SurfaceProxy* proxy : it->second.own) {
        // The proxy may still be listed as a user of another context; ending that one later just
        // clears the pointer again.
        proxy->context = nullptr;
        proxy->surface = nullptr;
    }
    for (SurfaceProxy* proxy : it->second.users)
        proxy->context = nullptr;
    registry.erase(it);
}

}
