// Type names, received data and the drop functions of nodes.
#include "toolkit/qelui/datatransfer/DataTransfer.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/ui/UI_NodeManager.h"

#include <algorithm>
#include <set>

namespace qelui::datatransfer {

// Stores transfer data as bytes under MIME names and routes drops to functions registered for
// nodes. Putting and reading both translate the type name with MimeTypeOf, so sender and receiver
// meet at the same key. For a drop, FindDropTarget picks the node and DeliverDrop calls its
// function with the point in that node's coordinates. Custom types, cursor support and drop
// functions are state shared by the whole process.
const char16_t* const kFilesType = u"text/uri-list";
const char16_t* const kUnicodeTextType = u"text/plain;charset=utf-8";

namespace {

std::set<std::u16string>& customTypes()
{
    static std::set<std::u16string> types;
    return types;
}

bool& cursorSupport()
{
    static bool on = true;
    return on;
}

std::map<const ui::UI_Node*, DropFunction>& dropFunctions()
{
    static std::map<const ui::UI_Node*, DropFunction> functions;
    // Installs the hook once, before the first entry can be added. The map is keyed by plain
    // pointers and holds no node, so without the hook a new node at a reused address would inherit
    // the old one's function.
    static const bool forgetting = [] {
        ui::UI_NodeManager::Get()->AddNodeDestroyedHook([](ui::UI_Node* node) { dropFunctions().erase(node); });
        return true;
    }();
    (void)forgetting;
    return functions;
}

bool isTypeNameByte(char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '.' || byte == '+' || byte == '-';
}

}

std::string MimeTypeOf(const std::u16string& typeName)
{
    std::string name = qelcore::utility::UTF16to8(typeName);
    // A name with a slash counts as a MIME type already and passes unchanged, as both constants
    // above do.
    if (name.find('/') != std::string::npos)
        return name;
    if (name == "HTML Format")
        return "text/html";
    // Works on UTF-8 bytes, so "My Type" ends as "application/x-My-Type" and a two-byte letter
    // becomes two dashes. Names that differ only in replaced characters share a key.
    std::replace_if(name.begin(), name.end(), [](char byte) { return !isTypeNameByte(byte); }, '-');
    return "application/x-" + name;
}

OSSendData::OSSendData(const ui::OS_Event* event) {}

OSSendData::~OSSendData() = default;

void OSSendData::PutAsString(const std::u16string& type, const std::u16string& text)
{
    const std::string utf8 = qelcore::utility::UTF16to8(text);
    // The bytes carry no terminating zero, and a second put under the same key replaces the first.
    data_[MimeTypeOf(type)] = std::vector<uint8_t>(utf8.begin(), utf8.end());
}

void OSSendData::PutText(const std::u16string& text) { PutAsString(kUnicodeTextType, text); }

void OSSendData::PutAsBytes(const std::u16string& type, const std::vector<uint8_t>& bytes) { data_[MimeTypeOf(type)] = bytes; }

void OSSendData::SetDragImage(const vellam::ImageP& image, const qelcore::geom::PointF& offset)
{
    dragImage_ = image;
    dragOffset_ = offset;
}

OSReceiveData::~OSReceiveData() = default;

bool OSReceiveData::DataAvailable(const std::u16string& type) const { return data_.count(MimeTypeOf(type)) != 0; }

std::vector<uint8_t> OSReceiveData::GetAsBytes(const std::u16string& type) const
{
    const auto found = data_.find(MimeTypeOf(type));
    // A missing type and one with no bytes both give an empty vector; DataAvailable tells them
    // apart.
    return found == data_.end() ? std::vector<uint8_t>() : found->second;
}

std::u16string OSReceiveData::GetAsString(const std::u16string& type) const
{
    const std::vector<uint8_t> bytes = GetAsBytes(type);
    return qelcore::utility::UTF8to16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void RegisterCustomDataType(const std::u16string& name) { customTypes().insert(name); }

bool IsCustomDataTypeRegistered(const std::u16string& name) { return customTypes().count(name) != 0; }

void SetDefaultCursorSupport(bool on) { cursorSupport() = on; }

bool GetDefaultCursorSupport() { return cursorSupport(); }

void SetDropFunction(ui::UI_Node* node, DropFunction function)
{
    if (function)
        dropFunctions()[node] = std::move(function);
    else
        dropFunctions().erase(node);
}

ui::UI_Node* FindDropTarget(ui::UI_Node* window, const qelcore::geom::PointF& point)
{
    // Climbs from the node under the point to its ancestors, so the innermost node with a function
    // wins.
    for (ui::UI_Node* node = window->UI_FindNodeAt(point); node; node = node->UI_GetParentNode()) {
        if (dropFunctions().count(node))
            return node;
    }
    return nullptr;
}

int32_t DeliverDrop(ui::UI_Node* window, ui::UI_Node* target, DropPhase phase, const OSReceiveData* data,
                    const qelcore::geom::PointF& windowPoint, int32_t allowedEffects)
{
    const auto found = dropFunctions().find(target);
    if (found == dropFunctions().end())
        return kDropEffect_None;
    // The function may remove the target from the window; this reference keeps the node until the
    // call returns.
    const ui::UI_NodeP held = target;
    // A copy: the function may replace itself.
    const DropFunction function = found->second;
    // Goes by way of global coordinates, so the target may lie at any depth below the window.
    const qelcore::geom::PointF point = target->UI_GlobalToLocalF(window->UI_LocalToGlobalF(windowPoint));
    return function(target, phase, data, point, allowedEffects);
}

}
