// Comments and uncomments the selection or the caret's line with "//" lines or a "/*" "*/" block, deciding by the
// component's styles.
#pragma once

#include "toolkit/qelcore/utility/RefCountedObject.h"

#include <cstdint>

namespace qeltexteditor {

class UI_TextEditor;

class CommentHandler : public qelcore::utility::RefCountedObject {
public:
    explicit CommentHandler(UI_TextEditor* editor);
    CommentHandler(const CommentHandler& other) = default;
    ~CommentHandler() override;

    virtual void CommentSelection();
    virtual void UncommentSelection();

private:
    bool IsLineCommentStyle(int32_t style);
    bool IsBlockCommentStyle(int32_t style);
    // A line without characters; blanks are characters.
    bool IsLineBlank(int32_t line);
    void ApplyLineComment(int32_t line, int32_t column);
    void ApplyBlockComment(int32_t start, int32_t end);
    void CommentWithOutSelection(int32_t position);
    void CommentWithSelection(int32_t start, int32_t end);
    bool RemoveLineComment(int32_t line);
    void RemoveBlockComment(int32_t start, int32_t end);
    void UncommentWithSelection(int32_t start, int32_t end);
    void UncommentWithOutSelection(int32_t position);
    // Restyles, then runs one of the two in an undo action: with the selection when there is one, else with the caret.
    void ApplyToSelection(void (CommentHandler::*withSelection)(int32_t, int32_t),
                          void (CommentHandler::*withoutSelection)(int32_t));
    // The two characters at position.
    bool HasMarkerAt(int32_t position, const char* marker);
    void RemoveTwoAt(int32_t position);

    UI_TextEditor* editor_;
};

}
