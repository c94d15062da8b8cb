// The one picture supplier of the controls scripts make: image names from a control's base name and state, with
// fallbacks, loaded from the application's image cache.
#pragma once

#include "toolkit/qelui/controls/PictureSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qellua::uit {

class ImageProvider {
public:
    static ImageProvider& GetInstance();
    virtual ~ImageProvider();

    // The supply function of picture buttons and static images: icon-type and rolled-over variants on.
    void SupplyPicture(const qelui::controls::UI_PictureSupplyMessage& message) const;
    // Sets the first of the candidate images that loads on the message; none for a control of another class or
    // without a name.
    void SupplyPictureVariant(const qelui::controls::UI_PictureSupplyMessage& message, bool useIconType,
                              bool useRollover) const;
    // The image of that name from the application's image cache; null when it cannot be loaded.
    static qelui::vellam::ImageP LoadImage(const std::string& name);
};

// The image names tried for a base name in a state, in order, each once: the state's ("_N" when flag 4 is set,
// else "_P" for flag 1, else "_R" for flag 2 with rolled-over variants, else "_N") with the theme suffix ("_D"
// for dark icons), for flag 1 the rolled-over one, then the normal one with and without the theme suffix, then
// the base name alone.
std::vector<std::string> CandidateImageNames(const std::string& base, uint8_t stateFlags, bool darkIcons,
                                             bool useRollover);

// A supply function calling the shared provider's SupplyPicture; a message of another class raises the
// framework's invalid type conversion.
std::shared_ptr<qelui::controls::ImageSupplyFunction> MakeImageSupplyFunction();

}
