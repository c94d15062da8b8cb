// The capture that feeds a tracker with the mouse from the press that started it to the release or cancellation.
#pragma once

#include "toolkit/kirn/trackview/Tracker.h"

#include "toolkit/qelui/ui/EventCapture.h"

#include <memory>

namespace kirn::trackview {

class TrackerCapture : public qelui::ui::InputCapture {
public:
    // The start event's position is in the node's coordinates.
    TrackerCapture(const qelui::ui::UI_NodeP& node, const qelui::ui::MouseEvent& start,
                   std::unique_ptr<Tracker> tracker);
    ~TrackerCapture() override;

    void UI_CaptureBegin() override;
    // A capture that ends without the release ends its tracker as cancelled; the tracker goes with the capture's end.
    void UI_CaptureEnd() override;
    bool UI_DoMouseEvent(qelui::ui::MouseEvent& event) override;
    bool UI_DoCursor(const qelui::ui::PointF& point, uint8_t modifiers) override;

    // Null once the capture ended.
    Tracker* GetTracker() const { return tracker_.get(); }

private:
    // Runs the call on the tracker; a tracker whose capture ended meanwhile is deleted after the outermost call.
    template <typename Call>
    bool WithTracker(Call&& call);
    void End(bool completed);

    std::unique_ptr<Tracker> tracker_;
    qelui::ui::PointF last_;
    uint8_t lastModifiers_;
    bool ended_ = false;
    int32_t depth_ = 0;
};

}
