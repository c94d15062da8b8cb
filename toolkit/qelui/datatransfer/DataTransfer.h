// Data going to the clipboard or a drag, and data coming from the clipboard or a drop, by type name.
// Type names are MIME types: files are "text/uri-list" (local files only), Unicode text "text/plain;charset=utf-8",
// "HTML Format" is "text/html", and another name without '/' stands for "application/x-" and the name, each byte
// outside letters, digits, '.', '+' and '-' made '-'.
#pragma once

#include "toolkit/qelcore/filesupport/File.h"
#include "toolkit/qelcore/geom/Geometry.h"
#include "toolkit/qelui/vellam/Drawing.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qelui::ui {
class OS_Event;
class UI_Node;
}

namespace qelui::datatransfer {

extern const char16_t* const kFilesType;
extern const char16_t* const kUnicodeTextType;

enum DropEffect : int32_t {
    kDropEffect_None = 0,
    kDropEffect_Copy = 1,
    kDropEffect_Move = 4,
    kDropEffect_Link = 8,
};

// The MIME type a type name stands for.
std::string MimeTypeOf(const std::u16string& typeName);

using DataMap = std::map<std::string, std::vector<uint8_t>>;

class OSSendData {
public:
    // The event that starts a drag (none for the clipboard).
    explicit OSSendData(const ui::OS_Event* event = nullptr);
    virtual ~OSSendData();

    void PutAsString(const std::u16string& type, const std::u16string& text);
    // The package's plain text (kUnicodeTextType).
    void PutText(const std::u16string& text);
    void PutAsBytes(const std::u16string& type, const std::vector<uint8_t>& bytes);
    void SetDragImage(const vellam::ImageP& image, const qelcore::geom::PointF& offset);
    // Runs a drag with the package; the effect the drop target chose, or kDropEffect_None. A dialog responder, when
    // set, answers in place of the drop target, with one of the allowed effects or none.
    int32_t DoDragAndDrop(int32_t allowedEffects);
    void PutOnClipboard();
    const DataMap& GetData() const { return data_; }

private:
    DataMap data_;
    vellam::ImageP dragImage_;
    qelcore::geom::PointF dragOffset_{-12, -12};
};

// A copy of the data as it was when made.
class OSReceiveData {
public:
    explicit OSReceiveData(DataMap data) : data_(std::move(data)) {}
    virtual ~OSReceiveData();

    bool DataAvailable(const std::u16string& type) const;
    // Empty when there is no data of the type.
    std::u16string GetAsString(const std::u16string& type) const;
    std::u16string GetAsText() const { return GetAsString(kUnicodeTextType); }
    std::vector<uint8_t> GetAsBytes(const std::u16string& type) const;
    // The local files and folders named by the file list, in its order; other addresses are left out.
    void GetAsFiles(std::vector<qelcore::filesupport::File>& files, std::vector<qelcore::filesupport::Dir>& folders) const;

private:
    DataMap data_;
};

// The caller owns the results.
OSSendData* NewClipboardSendData();
OSReceiveData* NewClipboardReceiveData();

void RegisterCustomDataType(const std::u16string& name);
bool IsCustomDataTypeRegistered(const std::u16string& name);
// Off, drags show no cursors of their own.
void SetDefaultCursorSupport(bool on);
bool GetDefaultCursorSupport();

enum DropPhase : int32_t { kDropPhase_Enter = 0, kDropPhase_Over = 1, kDropPhase_Leave = 2, kDropPhase_Drop = 3 };
// Told of a drag over the node and of the drop, at a point of the node; answers the effect it accepts
// (kDropEffect_None refuses). The data is valid only during the call.
using DropFunction = std::function<int32_t(ui::UI_Node* node, DropPhase phase, const OSReceiveData* data,
                                           const qelcore::geom::PointF& point, int32_t allowedEffects)>;
// Drops go to the node under the mouse, or the nearest node above it that takes drops. Null removes the function.
void SetDropFunction(ui::UI_Node* node, DropFunction function);
// The node under the point (in the window's coordinates) that takes drops, or null.
ui::UI_Node* FindDropTarget(ui::UI_Node* window, const qelcore::geom::PointF& point);
// Tells the target, at a point of the window.
int32_t DeliverDrop(ui::UI_Node* window, ui::UI_Node* target, DropPhase phase, const OSReceiveData* data,
                    const qelcore::geom::PointF& windowPoint, int32_t allowedEffects);

}
