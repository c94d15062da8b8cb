// Resources, cursors, cached images and the beep.
#include "toolkit/qelui/utility/ResourceManager.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/qt/CursorDisplay.h"
#include "toolkit/qelui/qt/QtDrawing.h"

#include <QApplication>
#include <QPixmap>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qelui::utility {

namespace {

// Finds resources by a lowercased key of name and type, first among the bytes held in memory and
// then among the files of one folder, and turns cursor ids and images into Qt cursors. HasResource
// and LoadResource share that key and FileOf, so they look in the same places in the same order.
// The image cache reads through the ResourceManager passed to each call and keeps what it decodes
// by name; such an image can then serve as a cursor.
std::string keyOf(const std::u16string& name, const std::string& type)
{
    std::string key = qelcore::utility::UTF16to8(name) + "." + type;
    // Folds A to Z only, so the UTF-8 bytes of other letters stay as they are: "Logo" with type
    // "PNG" becomes "logo.png".
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return key;
}

Qt::CursorShape shapeOf(int32_t id)
{
    switch (id) {
    case kCursorID_IBeam: return Qt::IBeamCursor;
    case kCursorID_Wait: return Qt::WaitCursor;
    case kCursorID_Cross: case kCursorID_MoveCross: return Qt::CrossCursor;
    case kCursorID_NoDrop: case kCursorID_Circle: return Qt::ForbiddenCursor;
    case kCursorID_Copy: return Qt::DragCopyCursor;
    case kCursorID_Link: return Qt::DragLinkCursor;
    // Qt's SplitHCursor has arrows to the left and right, so it suits a vertical splitter, which
    // is dragged sideways.
    case kCursorID_MoveVSplitter: case kCursorID_ResizeHorizontal: return Qt::SplitHCursor;
    case kCursorID_MoveHSplitter: case kCursorID_ResizeVertical: return Qt::SplitVCursor;
    case kCursorID_MoveHVSplitter: case kCursorID_DragFrame: return Qt::SizeAllCursor;
    case kCursorID_Hand: case kCursorID_DragTab: return Qt::OpenHandCursor;
    case kCursorID_HandClosed: return Qt::ClosedHandCursor;
    case kCursorID_FingerPointy: return Qt::PointingHandCursor;
    case kCursorID_FingerScrub: case kCursorID_ScrubExtremeLeft: case kCursorID_ScrubExtremeRight:
        return Qt::SizeHorCursor;
    case kCursorID_Pencil: return Qt::CrossCursor;
    case kCursorID_ResizeDiagDown: return Qt::SizeFDiagCursor;
    case kCursorID_ResizeDiagUp: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

}

ResourceManager::~ResourceManager() = default;

std::filesystem::path ResourceManager::FileOf(const std::u16string& name, const std::string& type) const
{
    if (folder_.empty())
        return {};
    const std::string wanted = keyOf(name, type);
    std::error_code error;
    // With the error code, a folder that can't be opened gives an empty loop, so it counts as no
    // match. The scan compares folded names because the file system may tell case apart.
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        std::string file = entry.path().filename().string();
        std::transform(file.begin(), file.end(), file.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        if (file == wanted)
            return entry.path();
    }
    return {};
}

bool ResourceManager::HasResource(const std::u16string& name, const std::string& type) const
{
    return memory_.count(keyOf(name, type)) != 0 || !FileOf(name, type).empty();
}

bool ResourceManager::LoadResource(const std::u16string& name, const std::string& type, std::vector<uint8_t>& bytes) const
{
    const auto found = memory_.find(keyOf(name, type));
    if (found != memory_.end()) {
        bytes = found->second;
        return true;
    }
    const std::filesystem::path file = FileOf(name, type);
    // An empty path from FileOf means no match. On failure the caller's bytes are left untouched,
    // which lets GetImage try a second type with the same vector.
    std::ifstream in(file, std::ios::binary);
    if (file.empty() || !in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void ResourceManager::AddResource(const std::u16string& name, const std::string& type, std::vector<uint8_t> bytes)
{
    // Adding the same key again replaces the earlier bytes.
    memory_[keyOf(name, type)] = std::move(bytes);
}

void ResourceManager::DisplayCursor(int32_t id)
{
    // Keeps the id as given, so GetDisplayedCursor returns an unknown id even though the arrow is
    // shown.
    displayed_ = id;
    qt::ShowCursor(QCursor(shapeOf(id)));
}

VellamImageResourceCache::~VellamImageResourceCache() = default;

vellam::ImageP VellamImageResourceCache::GetImage(const ResourceManager& resources, vellam::SupplierInterface* supplier,
                                                  const std::string& name, int32_t fileType)
{
    // The cache is keyed by name alone, so bytes added later under that name don't change an image
    // already decoded.
    const auto found = images_.find(name);
    if (found != images_.end())
        return found->second;
    std::vector<uint8_t> bytes;
    const std::u16string wide = qelcore::utility::UTF8to16(name);
    // Type "png" wins over "image" when both exist.
    if (!resources.LoadResource(wide, "png", bytes) && !resources.LoadResource(wide, "image", bytes))
        throw std::runtime_error("no image resource " + name);
    QImage image;
    if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size())))
        throw std::runtime_error("the resource " + name + " is no image");
    vellam::ImageP decoded(new qt::QtImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
    // Stored only after decoding succeeds; a name that threw is looked up afresh on the next call.
    images_[name] = decoded;
    return decoded;
}

void DisplayCursorFromImage(const vellam::ImageP& image, int16_t hotX, int16_t hotY)
{
    if (!image)
        return;
    // The cast is unchecked, so the image must be a QtImage, as those from GetImage are.
    const QImage& picture = static_cast<const qt::QtImage&>(*image).GetQImage();
    qt::ShowCursor(QCursor(QPixmap::fromImage(picture), hotX, hotY));
}

void Beep() { QApplication::beep(); }

}
