// The picture of a picture control: a name, the function that supplies the picture for a state, and the picture
// it supplied last.
#pragma once

#include "toolkit/qelui/controls/ControlMessages.h"

#include <memory>
#include <string>

namespace qelui::controls {

// Called with a UI_PictureSupplyMessage; leaves the picture in it (or none).
using ImageSupplyFunction = std::function<void(const MessageT&)>;

class PictureSource {
public:
    void SetName(const std::string& name);
    const std::string& GetName() const { return name_; }
    void SetSupplyFunction(const std::shared_ptr<ImageSupplyFunction>& function);
    // Asks for the control's picture when the state flags differ from those of the last request, or nothing was
    // asked since the name or the function changed. The function may delete the control: callers hold it.
    void Refresh(UI_ControlView* control, uint8_t flags);
    const vellam::ImageP& GetImage() const { return image_; }

private:
    std::string name_;
    std::shared_ptr<ImageSupplyFunction> supply_;
    vellam::ImageP image_;
    uint8_t flags_ = 0;
    bool asked_ = false;
};

// 1 when the theme is dark (its window background at half brightness or less), which has pictures of its own.
int32_t GetIconType();

// Draws the picture centred in the rectangle at its own size, faded by the opacity.
void DrawPictureCentred(vellam::Vellam& context, const vellam::ImageInterface& image, const qelcore::geom::RectF& rect,
                        float opacity);

}
