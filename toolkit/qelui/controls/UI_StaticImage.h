// Static pictures and lines: the static image and the divider.
#pragma once

#include "toolkit/qelui/controls/PictureSource.h"
#include "toolkit/qelui/controls/UI_ControlView.h"

namespace qelui::controls {

// Draws its picture at its top left.
class UI_StaticImage : public UI_ControlView {
public:
    UI_StaticImage();
    ~UI_StaticImage() override;

    void SetImageName(const std::string& name);
    const std::string& GetImageName() const { return picture_.GetName(); }
    void SetImageSupplyFunction(const std::shared_ptr<ImageSupplyFunction>& function);
    void SetAlpha(float alpha);
    float GetAlpha() const { return alpha_; }

    void UI_Draw(vellam::Vellam& context) override;

private:
    void Refresh();

    PictureSource picture_;
    float alpha_ = 1;
};

// A line across its middle, along its longer side.
class UI_Divider : public UI_ControlView {
public:
    UI_Divider();
    ~UI_Divider() override;
    void UI_Draw(vellam::Vellam& context) override;
};

}
