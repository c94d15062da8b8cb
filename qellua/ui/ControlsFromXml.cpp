// Layouts from node archives: the name checked, the localised variant chosen, the bytes taken from the debug folder
// or the resources and built with the bindings' node factory.
#include "qellua/ui/ControlsFromXml.h"

#include "qellua/ui/DebugXMLResFolders.h"
#include "qellua/ui/NodeFactory.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/qelcore/config/Locale.h"
#include "toolkit/qelcore/filesupport/File.h"
#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/ui/UI_NodeBuilder.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace qellua::ui {

namespace {

using qelcore::utility::UTF16to8;
using qelui::ui::UI_NodeP;
using qelui::utility::ResourceManager;

// Turns a resource name given by a script into a tree of nodes. LoadControlsFromXml converts the
// name and calls BuildControlsFromXml, which lets only a plain file name through to the lookup. A
// failed step leaves the root null and its reason in one XmlError, so the reason is logged in a
// single place and the script just gets no value.
const char* const kLayoutType = "xml";

// A resource name that names nothing but a file inside the debug folder's "xml" folder.
bool IsLayoutName(std::u16string_view name)
{
    // The explicit length 3 keeps the zero character in the set; without it the view would end
    // there and hold only the two slashes.
    constexpr std::u16string_view kSeparators(u"/\\\0", 3);
    return !name.empty() && name != u"." && name != u".." && name.find_first_of(kSeparators) == name.npos;
}

ResourceManager* AppResources()
{
    kirn::app::App* app = kirn::app::App::GetApp();
    return app ? app->GetAppResourceManager() : nullptr;
}

std::u16string LayoutName(const std::u16string& name, const ResourceManager* resources)
{
    const std::u16string localised = name + u"-" + qelcore::Locale::ApplicationLangauge();
    // The language is appended after the caller checked the name, so the joined name is checked
    // again. "Main" with the language "de" gives "Main-de", used only if the resources hold it; a
    // debug file alone doesn't select the variant.
    const bool useLocalised = resources && IsLayoutName(localised) && resources->HasResource(localised, kLayoutType);
    return useLocalised ? localised : name;
}

std::optional<qelcore::filesupport::File> DebugLayoutFile(const std::u16string& layout)
{
    const std::optional<qelcore::filesupport::Dir> folder = GetDebugXMLResFolder("app_resources");
    if (!folder)
        return std::nullopt;
    const qelcore::filesupport::Dir xml = folder->GetSubdir(u"xml");
    if (!xml.Exists())
        return std::nullopt;
    qelcore::filesupport::File file = xml.GetFile(layout + u".xml");
    return file.Exists() ? std::optional(file) : std::nullopt;
}

UI_NodeP BuildLayout(const std::u16string& layout, ResourceManager* resources, qelcore::xml::XmlError& error)
{
    const qelui::ui::UI_NodeBuilder builder(
        [](const std::string& className) { return MakeNodeOfType(qelcore::utility::UTF8to16(className)); });
    // An existing debug file decides the result: if it fails to build, its error is reported and
    // the resource isn't tried.
    if (const std::optional<qelcore::filesupport::File> file = DebugLayoutFile(layout))
        return builder.BuildFromFile(file->Path(), error);
    const std::string source = UTF16to8(layout) + ".xml";
    std::vector<uint8_t> bytes;
    if (!resources || !resources->LoadResource(layout, kLayoutType, bytes)) {
        error = {source, 0, "no layout of that name"};
        return nullptr;
    }
    // The view borrows the vector's memory, so the bytes must stay alive until the build returns.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return builder.BuildFromBytes(text, source, error);
}

}

UI_NodeP BuildControlsFromXml(const std::u16string& name)
{
    qelcore::xml::XmlError error;
    UI_NodeP root;
    if (!IsLayoutName(name)) {
        std::string shown = UTF16to8(name);
        // A zero byte could cut the logged text short, so "a", zero, "b" is shown as "a?b".
        std::replace(shown.begin(), shown.end(), '\0', '?');
        error = {shown, 0, "not a layout name"};
    } else {
        ResourceManager* resources = AppResources();
        root = BuildLayout(LayoutName(name, resources), resources, error);
    }
    if (!root)
        qelcore::utility::WriteConsoleLogLine("LoadControlsFromXml: " + error.Text());
    return root;
}

int LoadControlsFromXml(lua_State* L)
{
    size_t length = 0;
    const char* name = luaL_checklstring(L, 1, &length);
    // Passing the length keeps zero bytes inside the Lua string, so the name check can see and
    // refuse them.
    const UI_NodeP root = BuildControlsFromXml(qelcore::utility::UTF8to16({name, length}));
    // The null test comes first, so the wrapper factory is never called without a root.
    return root && LuaControlWrapperFactory(root, L) ? 1 : 0;
}

}
