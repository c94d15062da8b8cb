// Resources proxies ("qellua.qelUIResources"): a borrowed resource manager and image cache of one resource set,
// with the module's accessor names, image loading and cursors.
#include "qellua/ui/UIResourcesModule.h"

#include "qellua/ui/DrawingModuleTable.h"
#include "qellua/ui/ImageProxy.h"
#include "qellua/ui/MethodFrame.h"
#include "qellua/ui/ProxyMetatable.h"
#include "qellua/ui/SupplierProxy.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

namespace qellua::ui {

namespace {

using qelui::utility::ResourceManager;
using qelui::utility::VellamImageResourceCache;

// The same string creates the metatable and checks userdata against it, so both uses must go
// through this constant.
const char* const kMetatable = "qellua.qelUIResources";
// These three names serve twice: FindResourceSet compares against them, and the module table
// carries each as a field whose value is its own name. A script can thus pass
// qelUIResources.app_resources to getResources.
const char* const kToolkitResources = "qelui_resources";
const char* const kFrameworkResources = "kirn_resources";
const char* const kAppResources = "app_resources";
// The image file type the toolkit's cache decodes.
constexpr int32_t kImageFileType = 1;

// Lives directly in Lua userdata and is filled by plain assignment, so it must stay free of
// members that need a destructor. Both pointers are borrowed, and the resource sets must outlive
// the proxies.
struct ResourcesProxy {
    ResourceManager* resources;
    VellamImageResourceCache* images;
};

ResourcesProxy* CheckResourcesProxy(lua_State* L, int index)
{
    return static_cast<ResourcesProxy*>(luaL_checkudata(L, index, kMetatable));
}

// Nothing to release, because the proxy owns neither pointer.
int Collect(lua_State*) { return 0; }

int ToString(lua_State* L) { return PushAddressText(L, "qelUIResources", CheckResourcesProxy(L, 1)); }

// The image the set's cache decodes for the name, or null when the set lacks it (or the name holds a zero byte,
// which names no resource).
qelui::vellam::ImageP LoadImage(const ResourcesProxy& set, qelui::vellam::SupplierInterface* supplier,
                                const char* name, size_t length)
{
    if (!set.resources || !set.images || std::memchr(name, 0, length) != nullptr)
        return nullptr;
    // Keeps standard exceptions from travelling through Lua's C frames. A failed load becomes null
    // here, and GetImage turns that into a Lua error.
    try {
        return set.images->GetImage(*set.resources, supplier, std::string(name, length), kImageFileType);
    } catch (const std::exception&) {
        return nullptr;
    }
}

int GetImage(lua_State* L)
{
    const ResourcesProxy& set = *CheckResourcesProxy(L, 1);
    qelui::vellam::SupplierInterface* supplier = *vellam::CheckSupplierProxy(L, 2);
    size_t length = 0;
    const char* name = luaL_checklstring(L, 3, &length);
    qelui::vellam::ImageP image = LoadImage(set, supplier, name, length);
    // The message prints the name as a C string, so a name with a zero byte is shown only up to
    // that byte.
    if (!image)
        return luaL_error(L, "image '%s' not found", name);
    return vellam::newProxyFromImage(L, std::move(image));
}

int DisplayCursor(lua_State* L)
{
    const ResourcesProxy& set = *CheckResourcesProxy(L, 1);
    // Read before the null test, so a wrong argument is an error even when the set has no resource
    // manager.
    const int32_t id = CheckInteger32(L, 2);
    if (set.resources)
        set.resources->DisplayCursor(id);
    return 0;
}

const luaL_Reg methods[] = {
    {"__gc", Collect},
    {"__tostring", ToString},
    {"getImage", GetImage},
    {"DisplayCursor", DisplayCursor},
    {nullptr, nullptr},
};

// Keeps two failures apart: GetResources raises an error for Unknown but returns no value for
// NoApplication.
enum class Lookup { Found, NoApplication, Unknown };

// The resource set the accessor names.
Lookup FindResourceSet(const std::string& accessor, ResourcesProxy& set)
{
    // The set is written only on the paths that return Found, though its pointers may still be
    // null there; LoadImage and DisplayCursor test for that.
    if (accessor == kToolkitResources) {
        qelui::ui::UI_NodeManager* manager = qelui::ui::UI_NodeManager::Get();
        set = {manager->GetResourceManager(), manager->GetVellamImageResourceCache()};
        return Lookup::Found;
    }
    if (accessor == kFrameworkResources) {
        set = {kirn::utility::GetResourceManager(), kirn::utility::GetVellamImageCache()};
        return Lookup::Found;
    }
    // The name is settled before the application is looked up, so a misspelt accessor is reported
    // as unknown whether or not an application exists.
    if (accessor != kAppResources)
        return Lookup::Unknown;
    kirn::app::App* app = kirn::app::App::GetApp();
    if (!app)
        return Lookup::NoApplication;
    set = {app->GetAppResourceManager(), app->GetVellamImageCache()};
    return Lookup::Found;
}

int GetResources(lua_State* L)
{
    size_t length = 0;
    const char* name = luaL_checklstring(L, 1, &length);
    ResourcesProxy set{};
    switch (FindResourceSet(std::string(name, length), set)) {
    case Lookup::Unknown: return luaL_error(L, "resource accessor '%s' not found", name);
    case Lookup::NoApplication: return 0;
    case Lookup::Found: break;
    }
    // The userdata holds a copy of the two pointers, so the local set may go once the function
    // returns.
    auto* proxy = static_cast<ResourcesProxy*>(lua_newuserdata(L, sizeof(ResourcesProxy)));
    *proxy = set;
    // Leaves the metatable on top of the stack with the userdata just below it, at -2. Setting it
    // pops the table and leaves the proxy as the result.
    EnsureProxyMetatable(L, kMetatable, methods);
    lua_setmetatable(L, -2);
    return 1;
}

int DisplayCursorFromImage(lua_State* L)
{
    const qelui::vellam::ImageP& image = *vellam::CheckImageProxy(L, 1);
    // An empty image ends the call before the hot spot is read, so wrong hot spot arguments go
    // unnoticed in that case.
    if (!image)
        return 0;
    // A missing coordinate becomes -1 and is handed to the toolkit as it is.
    const auto hotX = OptInteger<int16_t>(L, 2, -1);
    const auto hotY = OptInteger<int16_t>(L, 3, -1);
    qelui::utility::DisplayCursorFromImage(image, hotX, hotY);
    return 0;
}

const luaL_Reg functions[] = {
    {"getResources", GetResources},
    {"DisplayCursorFromImage", DisplayCursorFromImage},
    {nullptr, nullptr},
};

}

int luaopen_qelluaResources(lua_State* L)
{
    EnsureProxyMetatable(L, kMetatable, methods);
    // Drops the metatable so that the module table is on top for the loop and the return.
    lua_pop(L, 1);
    vellam::OpenModuleTable(L, "qelUIResources", functions);
    for (const char* accessor : {kToolkitResources, kFrameworkResources, kAppResources}) {
        lua_pushstring(L, accessor);
        // Pops the string and stores it in the module table at -2, so each pass leaves the table
        // on top, ready to be returned.
        lua_setfield(L, -2, accessor);
    }
    return 1;
}

}

extern "C" int luaopen_qellua_qelUIResources(lua_State* L)
{
    return qellua::ui::luaopen_qelluaResources(L);
}
