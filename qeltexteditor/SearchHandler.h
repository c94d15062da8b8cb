// Find, find previous, replace once, replace all and count over the editor's text, in the component's target.
#pragma once

#include "qeltexteditor/RegexTargetSearch.h"
#include "qeltexteditor/TextTypes.h"
#include "toolkit/qelcore/utility/RefCountedObject.h"

namespace qeltexteditor {

class UI_TextEditor;

class SearchHandler : public qelcore::utility::RefCountedObject {
public:
    explicit SearchHandler(UI_TextEditor* editor);
    SearchHandler(const SearchHandler& other) = default;
    ~SearchHandler() override;

    virtual void SetSearchFlag(SearchFlag flag, bool on);
    virtual bool GetSearchFlag(SearchFlag flag) const;
    // Takes SearchFlag bits; the component keeps (and GetSearchFlags answers) its own bits.
    virtual void SetSearchFlags(int32_t flags);
    virtual int32_t GetSearchFlags() const;
    virtual void Find(const TextString& find, bool backward);
    virtual void ReplaceOnce(const TextString& find, const TextString& replacement);
    virtual void ReplaceAll(const TextString& find, const TextString& replacement);
    // Matches from start (-1: 0) to end (-1: the document's end); without wrapping from the selection start.
    virtual int32_t FindCount(const TextString& find, int32_t start, int32_t end);

    // FindCount of the text as it stands, whatever the search flags; flags and the found state are kept.
    int32_t CountLiterally(const TextString& find);

protected:
    virtual int32_t FindInTarget(const TextString& find, int32_t length, int32_t start, int32_t end);
    virtual void EnsureRangeVisible(int32_t start, int32_t end, bool);

private:
    // The position from which the search goes on after a match at `position`.
    int32_t NextStart(int32_t position, int32_t step, bool emptyMatch, bool beforeLineEnd);
    bool TargetBeforeLineEnd();
    // Tells the editor's handlers of a replace-all as one change.
    void ReportReplacement(int32_t start, int32_t end, int32_t linesAdded);
    int32_t ComponentFlags() const;
    void SetComponentFlags(int32_t flags);

    UI_TextEditor* editor_;
    bool wrapSearch_ = true;
    bool found_ = false;
    RegexTargetSearch regexSearch_;
};

}
