// The editor's margins: line numbers sized to the document, bookmarks toggled by clicks, and folding with its
// symbols, clicks and consistency while the text changes.
#pragma once

#include "qeltexteditor/TextTypes.h"
#include "qeltexteditor/UI_TextNotification.h"
#include "toolkit/qelcore/utility/RefCountedObject.h"
#include "toolkit/qelui/vellam/Drawing.h"

namespace qeltexteditor {

class UI_TextEditor;

class MarginHandler : public UI_TextNotificationHandler, public qelcore::utility::RefCountedObject {
public:
    explicit MarginHandler(UI_TextEditor* editor);
    MarginHandler(const MarginHandler& other) = default;
    ~MarginHandler() override;

    bool HandleMarginClick(UI_TextNotification* notification) override;
    bool HandleModified(UI_TextNotification* notification) override;
    virtual void ShowLineNumbers(bool show);
    virtual bool LineNumbersShown() const;
    virtual void RefreshLineNumbers();
    virtual void ShowFoldingMargin(bool show);
    virtual bool FoldingMarginShown() const;
    virtual void EnableFolding();
    virtual void ToggleFold();
    virtual void ToggleAllFolds();
    virtual void SetFoldingPreset(FoldingPreset preset);
    virtual void EnableMarkersOnClick();
    virtual void MarkerClearAll();
    virtual void MarkerNext(bool forward, bool select);
    // Line -1 is the caret's line.
    virtual void MarkerToggle(int32_t line);

protected:
    virtual void FoldChanged(int32_t line, int32_t levelNow, int32_t levelPrev);
    // Shows or hides the children of the header at line; line ends after the last child handled.
    virtual void Expand(int32_t& line, bool doExpand, bool force, int32_t visibleLevels, int32_t level);
    virtual void FoldAll();
    virtual bool MarginClick(int32_t position, int32_t modifiers);
    virtual void ToggleFoldRecursive(int32_t line, int32_t level);
    virtual void EnsureAllChildrenVisible(int32_t line, int32_t level);
    virtual void GotoLineEnsureVisible(int32_t line);
    virtual void MarkerAdd(int32_t line);
    virtual void MarkerDelete(int32_t line);
    virtual bool MarkerPresent(int32_t line);
    virtual void DefineMarker(int32_t marker, int32_t symbol, qelui::vellam::ColorRGBA fore,
                              qelui::vellam::ColorRGBA back);

private:
    int32_t MarginWidth(int32_t margin) const;
    int32_t FoldLevel(int32_t line) const;
    bool IsExpanded(int32_t line) const;
    void SetExpanded(int32_t line, bool expanded);
    void ShowLine(int32_t line, bool show);
    int32_t LineOrCaretLine(int32_t line) const;

    UI_TextEditor* editor_;
};

}
