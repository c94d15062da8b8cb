// Buttons that show a picture for their state: the picture button and the picture button with a label.
#pragma once

#include "toolkit/qelui/controls/PictureSource.h"
#include "toolkit/qelui/controls/UI_Button.h"

namespace qelui::controls {

// The supply flags of a button in its present state.
uint8_t SupplyFlagsOf(const UI_Button& button);

// A button of the base class that asks for its picture on each change of its state.
template <typename Button>
class PictureButtonT : public Button {
public:
    // The name the supply function builds picture names from.
    virtual void SetImageBaseName(const std::string& name)
    {
        picture_.SetName(name);
        StateChanged();
    }
    const std::string& GetImageBaseName() const { return picture_.GetName(); }
    void SetImageSupplyFunction(const std::shared_ptr<ImageSupplyFunction>& function)
    {
        picture_.SetSupplyFunction(function);
        StateChanged();
    }
    uint8_t GetSupplyFlags() const { return SupplyFlagsOf(*this); }

    void UI_Draw(vellam::Vellam& context) override
    {
        // Being disabled through an ancestor shows only here.
        StateChanged();
        Button::UI_Draw(context);
    }

protected:
    void StateChanged() override
    {
        const HoldWhileCalling held(this);
        picture_.Refresh(this, GetSupplyFlags());
    }
    const vellam::ImageP& GetPicture() const { return picture_.GetImage(); }

private:
    PictureSource picture_;
};

class UI_PictureButton : public PictureButtonT<UI_Button> {
public:
    UI_PictureButton();
    ~UI_PictureButton() override;

protected:
    void DrawContent(vellam::Vellam& context, const qelcore::geom::RectF& bounds) override;
};

class UI_PictureTextButton : public PictureButtonT<UI_TextButton> {
public:
    UI_PictureTextButton();
    ~UI_PictureTextButton() override;

    // The label follows the picture.
    qelcore::geom::RectF GetLabelTextRect() const override;
    ui::PointF UI_GetRecommendedSize(vellam::Vellam& context) override;

protected:
    void DrawContent(vellam::Vellam& context, const qelcore::geom::RectF& bounds) override;

private:
    float PictureWidth() const;
};

}
