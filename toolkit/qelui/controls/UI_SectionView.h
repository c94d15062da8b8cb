// The section view: a header that opens and closes the content view below it.
#pragma once

#include "toolkit/qelui/controls/HoldWhileCalling.h"
#include "toolkit/qelui/ui/UI_SubView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qelui::controls {

// The header (20 high by default) shows a triangle and the label, or a custom label view; a click on it opens or
// closes the section. A closed section hides its content and is as high as its header; opened again, it takes back
// its height. A section inside an arrangement view has the arrangement laid out again.
class UI_SectionView : public ui::UI_SubView {
public:
    using OpenedStateChangedFunction = std::function<void(UI_SectionView* section)>;
    static constexpr float kHeaderHeight = 20;

    explicit UI_SectionView(const std::u16string& label = std::u16string(), bool opened = true);
    ~UI_SectionView() override;

    ui::UI_SubView* GetContentView() const { return content_.get(); }
    void SetLabel(const std::u16string& label);
    const std::u16string& GetLabel() const { return label_; }
    void SetOpened(bool opened);
    bool GetOpened() const { return opened_; }
    void SetHeaderHeight(float height);
    float GetHeaderHeight() const { return headerHeight_; }
    // The custom label view is made the first time it is shown.
    void SetShowCustomLabelView(bool show);
    bool IsCustomLabelViewShown() const { return customLabel_ && customLabel_->UI_IsShown(); }
    // Null until it was shown once.
    ui::UI_SubView* GetCustomLabelView() const { return customLabel_.get(); }
    // Kept for callers.
    void SetDrawPolicy(uint8_t policy) { drawPolicy_ = policy; }
    uint8_t GetDrawPolicy() const { return drawPolicy_; }
    // Every function added is called after each change of the opened state, in the order added.
    void AddOpenedStateChangedCallback(const std::shared_ptr<OpenedStateChangedFunction>& function);

    void UI_SetLocalRectF(const ui::RectF& frame) override;
    void UI_LayoutChildren(const ui::PointF& oldSize, const ui::PointF& newSize) override;
    void UI_Draw(vellam::Vellam& context) override;
    bool UI_DoMouseEvent(ui::UI_Node* target, ui::MouseEvent& event) override;

private:
    qelcore::geom::RectF HeaderRect() const;
    void Place();

    boost::intrusive_ptr<ui::UI_SubView> content_;
    boost::intrusive_ptr<ui::UI_SubView> customLabel_;
    std::vector<std::shared_ptr<OpenedStateChangedFunction>> openedChanged_;
    std::u16string label_;
    float headerHeight_ = kHeaderHeight;
    // The height to take back when opened.
    float openHeight_ = 0;
    uint8_t drawPolicy_ = 0;
    bool opened_;
    bool pressed_ = false;
};

}
