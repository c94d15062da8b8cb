// The console draws the newest lines that fit above its command line; the wheel scrolls back.
#include "toolkit/qelworkspace/sharedui/ConsolePanel.h"

#include "toolkit/qelcore/console/Command.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/controls/UI_TextEdit.h"
#include "toolkit/qelui/ui/Theme.h"
#include "toolkit/qelui/vellam/Vellam.h"

#include <algorithm>
#include <vector>

namespace qelworkspace::sharedui {

namespace {

// Live consoles in the order they were made.
std::vector<ConsolePanel*> consoles;
constexpr float kCommandLineHeight = 22;
constexpr float kLineHeight = 15;
// A line that never ends is cut into pieces of this size rather than kept without bound.
constexpr size_t kLongestLine = 64 * 1024;

}

ConsolePanel::ConsolePanel(workspace::Workspace* workspace, workspace::WorkspaceFrameBase* frame)
    : TabPanel(workspace, frame, GetTabType(), u"Console"), commandLine_(new qelui::controls::UI_TextEdit)
{
    commandLine_->SetPlaceholderText(u"command");
    commandLine_->NotifyWhenEditEnds([this](qelui::controls::UI_TextEdit* edit, int32_t reason) {
        // Only Enter runs the line; when editing ends for another reason the text stays. The text
        // is copied out before the field is cleared, and cleared before the command runs.
        if (reason != qelui::controls::UI_TextEdit::kEndedWithEnterKey)
            return;
        const std::u16string line = edit->GetValue();
        edit->SetValue(u"");
        ExecuteCommandLine(line);
    });
    ChildPushBack(commandLine_);
    // The constructor enters each console exactly once, and the destructor relies on finding it
    // there.
    consoles.push_back(this);
}

ConsolePanel::~ConsolePanel() { consoles.erase(std::find(consoles.begin(), consoles.end(), this)); }

// Gives the newest live console: with A and then B open it is B, and after B closes it is A again.
ConsolePanel* ConsolePanel::GetInstance() { return consoles.empty() ? nullptr : consoles.back(); }

const std::string& ConsolePanel::GetTabType()
{
    static const std::string type = "ConsolePanel";
    return type;
}

void ConsolePanel::PostBuffer(std::string_view text)
{
    // Text after the last line break waits for the next call. Posting "ab\ncd" adds the line "ab"
    // and keeps "cd"; posting "ef\n" next adds "cdef".
    pending_.append(text);
    size_t start = 0;
    for (size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n', start)) {
        AddLine(pending_.substr(start, end - start));
        start = end + 1;
    }
    // The finished lines are erased in one go after the loop, so a long buffer is not shifted once
    // per line.
    pending_.erase(0, start);
    while (pending_.size() > kLongestLine) {
        AddLine(pending_.substr(0, kLongestLine));
        pending_.erase(0, kLongestLine);
    }
    UI_Invalidate();
}

void ConsolePanel::AddLine(std::string line)
{
    lines_.push_back(std::move(line));
    // At the limit the oldest line makes room for the new one, so the count never shrinks.
    if (lines_.size() > kMaxLines)
        lines_.pop_front();
}

void ConsolePanel::ExecuteCommandLine(const std::u16string& line)
{
    const std::string text = qelcore::utility::UTF16to8(line);
    if (text.find_first_not_of(" \t") == std::string::npos)
        return;
    // Echoed before the command runs, so that its output comes below it; the view also returns to
    // the newest line.
    PostBuffer("> " + text + "\n");
    scrolledBack_ = 0;
    if (!qelcore::console::CommandRegistry::Get().Execute(line)) {
        // Cuts out the first word: in "  foo bar" it starts at 2 and ends at 5, giving "foo".
        // Without a blank after it, the length runs past the end and substr() stops at the end of
        // the text.
        const size_t first = text.find_first_not_of(" \t");
        PostBuffer("Unknown command: " + text.substr(first, text.find_first_of(" \t", first) - first) + "\n");
    }
}

void ConsolePanel::UI_SizeChanged(const qelui::ui::RectF& bounds)
{
    // The command line keeps to the bottom edge; in a panel lower than the line itself it starts
    // at 0 rather than above the panel.
    commandLine_->UI_SetLocalRectF(
        qelui::ui::RectF(0, std::max(bounds.height - kCommandLineHeight, 0.0f), bounds.width, kCommandLineHeight));
    TabPanel::UI_SizeChanged(bounds);
}

bool ConsolePanel::UI_DoMouseEvent(qelui::ui::UI_Node* target, qelui::ui::MouseEvent& event)
{
    if (event.GetAction() != qelui::ui::kMouseAction_Wheel)
        return TabPanel::UI_DoMouseEvent(target, event);
    const int32_t delta = event.GetMouseWheelDelta() * 3;
    // Computed signed and clamped before the cast, or scrolling below 0 would wrap to a huge
    // number. With 10 lines and 2 scrolled back, a wheel delta of -1 gives -1 and so 0, while 4
    // gives 14 and so 10.
    scrolledBack_ = std::min(lines_.size(), static_cast<size_t>(std::max<int64_t>(0, static_cast<int64_t>(scrolledBack_) + delta)));
    UI_Invalidate();
    return true;
}

void ConsolePanel::UI_Draw(qelui::vellam::Vellam& context)
{
    qelui::vellam::SurfaceInterface* surface = context.GetSurface();
    if (surface) {
        const qelui::ui::RectF bounds = UI_GetLocalRectF();
        surface->FillRect(bounds, qelui::ui::GetColor(qelui::ui::kColor_WindowBackground));
        const qelui::vellam::FontP font = context.GetSupplier()->NewFont(u"Monospace", 0, 11);
        const qelui::vellam::BrushP brush = context.GetSupplier()->NewBrush(qelui::ui::GetColor(qelui::ui::kColor_StaticTextNormalText));
        float baseline = bounds.height - kCommandLineHeight - 4;
        // Draws upwards from the newest visible line. A height of 100 gives baselines 74, 59, 44,
        // 29 and 14, so five lines. The subtraction cannot go below zero, as the scroll offset is
        // clamped to the line count and that count never falls.
        for (size_t i = lines_.size() - scrolledBack_; i > 0 && baseline > 0; --i, baseline -= kLineHeight)
            surface->DrawString(*brush, *font, qelcore::utility::UTF8to16(lines_[i - 1]), qelui::ui::PointF(4, baseline),
                                qelui::vellam::kTextAlignment_Left, qelui::vellam::kTextTruncation_End, bounds.width - 8);
    }
    TabPanel::UI_Draw(context);
}

// Takes the type name from the same function as the panel's constructor, so the creator and its
// panels cannot differ in it.
ConsolePanel::TabCreator::TabCreator() : workspace::TabCreator(ConsolePanel::GetTabType()) {}

workspace::TabPanelP ConsolePanel::TabCreator::CreateTabPanel(workspace::Workspace* workspace,
                                                              workspace::WorkspaceFrameBase* frame)
{
    return new ConsolePanel(workspace, frame);
}

}
