// The console panel: the last 10,000 lines of output and a command line whose first word names a console command.
#pragma once

#include "toolkit/qelworkspace/workspace/TabCreator.h"

#include <deque>
#include <string>
#include <string_view>

namespace qelui::controls {
class UI_TextEdit;
}

namespace qelworkspace::sharedui {

class ConsolePanel : public workspace::TabPanel {
public:
    static constexpr size_t kMaxLines = 10000;

    ConsolePanel(workspace::Workspace* workspace, workspace::WorkspaceFrameBase* frame);
    ~ConsolePanel() override;

    // The console panel that was made last and lives, or null.
    static ConsolePanel* GetInstance();
    static const std::string& GetTabType();

    // Text up to each line break becomes an output line; the rest waits for the next post.
    void PostBuffer(std::string_view text);
    const std::deque<std::string>& GetLines() const { return lines_; }
    // Runs a line as typed: it is echoed, then its first word names the command.
    void ExecuteCommandLine(const std::u16string& line);
    qelui::controls::UI_TextEdit* GetCommandLine() const { return commandLine_.get(); }

    void UI_Draw(qelui::vellam::Vellam& context) override;
    void UI_SizeChanged(const qelui::ui::RectF& bounds) override;
    bool UI_DoMouseEvent(qelui::ui::UI_Node* target, qelui::ui::MouseEvent& event) override;

    class TabCreator : public workspace::TabCreator {
    public:
        TabCreator();
        workspace::TabPanelP CreateTabPanel(workspace::Workspace* workspace, workspace::WorkspaceFrameBase* frame) override;
    };

private:
    void AddLine(std::string line);

    std::deque<std::string> lines_;
    std::string pending_;
    boost::intrusive_ptr<qelui::controls::UI_TextEdit> commandLine_;
    // Lines scrolled back from the newest.
    size_t scrolledBack_ = 0;
};

}
