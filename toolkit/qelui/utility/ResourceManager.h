// Resources by name and type (bytes in memory or files in a folder), cursors, the decoded-image cache and the beep.
#pragma once

#include "toolkit/qelui/vellam/Drawing.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qelui::utility {

enum CursorID : int32_t {
    kCursorID_Arrow = 0,
    kCursorID_IBeam = 1,
    kCursorID_Wait = 2,
    kCursorID_Cross = 3,
    kCursorID_NoDrop = 4,
    kCursorID_Copy = 5,
    kCursorID_Link = 6,
    kCursorID_MoveVSplitter = 10,
    kCursorID_MoveHSplitter = 11,
    kCursorID_MoveHVSplitter = 12,
    kCursorID_Hand = 13,
    kCursorID_HandClosed = 14,
    kCursorID_ResizeHorizontal = 15,
    kCursorID_ResizeVertical = 16,
    kCursorID_FingerPointy = 17,
    kCursorID_FingerScrub = 18,
    kCursorID_DragTab = 19,
    kCursorID_DragFrame = 20,
    kCursorID_Circle = 21,
    kCursorID_MoveCross = 22,
    kCursorID_Pencil = 23,
    kCursorID_ResizeDiagDown = 24,
    kCursorID_ResizeDiagUp = 25,
    kCursorID_ScrubExtremeLeft = 26,
    kCursorID_ScrubExtremeRight = 27,
};

class ResourceManager {
public:
    virtual ~ResourceManager();

    // Names compare without regard to ASCII case; a resource added in memory wins over a file.
    virtual bool HasResource(const std::u16string& name, const std::string& type) const;
    virtual bool LoadResource(const std::u16string& name, const std::string& type, std::vector<uint8_t>& bytes) const;
    void AddResource(const std::u16string& name, const std::string& type, std::vector<uint8_t> bytes);
    // Files named NAME.TYPE in the folder.
    void SetResourceFolder(const std::filesystem::path& folder) { folder_ = folder; }

    // Shows one of the standard cursors (unknown ids show the arrow) over the window under the mouse.
    virtual void DisplayCursor(int32_t id);
    int32_t GetDisplayedCursor() const { return displayed_; }

private:
    std::filesystem::path FileOf(const std::u16string& name, const std::string& type) const;

    std::map<std::string, std::vector<uint8_t>> memory_;
    std::filesystem::path folder_;
    int32_t displayed_ = kCursorID_Arrow;
};

// Images decoded once per name.
class VellamImageResourceCache {
public:
    ~VellamImageResourceCache();
    // Throws std::runtime_error when the resource is missing or is no image.
    vellam::ImageP GetImage(const ResourceManager& resources, vellam::SupplierInterface* supplier,
                            const std::string& name, int32_t fileType);

private:
    std::map<std::string, vellam::ImageP> images_;
};

// Shows the image as the cursor; a hot spot of -1 is the image's centre.
void DisplayCursorFromImage(const vellam::ImageP& image, int16_t hotX, int16_t hotY);
void Beep();

}
