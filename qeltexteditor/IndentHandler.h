// Automatic indentation while typing, the closing brace of a new block, and brace highlighting, driven by word
// lists tied to the lexer's styles.
#pragma once

#include "qeltexteditor/TextTypes.h"
#include "qeltexteditor/UI_TextNotification.h"
#include "toolkit/qelcore/utility/RefCountedObject.h"

namespace qeltexteditor {

class UI_TextEditor;

// Words that count in one style: blank-separated words when the list starts with an ASCII letter, else symbols.
struct StyleAndWords {
    int32_t styleNumber = 0;
    TextString words;
};

enum IndentationStatus : int32_t { IndentNone = 0, IndentBlockStart = 1, IndentBlockEnd = 2, IndentKeywordStart = 3 };

class IndentHandler : public UI_TextNotificationHandler, public qelcore::utility::RefCountedObject {
public:
    explicit IndentHandler(UI_TextEditor* editor);
    IndentHandler(const IndentHandler& other) = default;
    ~IndentHandler() override;

    virtual void AutomaticIndentation(char ch);
    virtual void AutomaticCloseSymbol(char ch);
    virtual void BraceMatch(bool editor);
    virtual bool IsAutoIndentEnabled() const { return autoIndent_; }
    virtual bool GetIndentOpening() const { return indentOpening_; }
    virtual bool GetIndentClosing() const { return indentClosing_; }
    virtual bool GetHighlightGuide() const { return highlightGuide_; }
    virtual int32_t GetStatementLookback() const { return statementLookback_; }
    virtual StyleAndWords GetStatementIndent() const { return statementIndent_; }
    virtual StyleAndWords GetStatementEnd() const { return statementEnd_; }
    virtual StyleAndWords GetBlockStart() const { return blockStart_; }
    virtual StyleAndWords GetBlockEnd() const { return blockEnd_; }
    virtual bool IsBraceMatchingEnabled() const { return braceMatching_; }
    virtual int32_t GetBraceStyle() const { return braceStyle_; }
    virtual bool GetBracesSloppy() const { return bracesSloppy_; }

    void EnableAutoIndent(bool enable) { autoIndent_ = enable; }
    void SetIndentOpening(bool indent) { indentOpening_ = indent; }
    void SetIndentClosing(bool indent) { indentClosing_ = indent; }
    void SetHighlightGuide(bool highlight) { highlightGuide_ = highlight; }
    void SetStatementLookback(int32_t lines) { statementLookback_ = lines; }
    void SetStatementIndent(StyleAndWords words) { statementIndent_ = std::move(words); }
    void SetStatementEnd(StyleAndWords words) { statementEnd_ = std::move(words); }
    void SetBlockStart(StyleAndWords words) { blockStart_ = std::move(words); }
    void SetBlockEnd(StyleAndWords words) { blockEnd_ = std::move(words); }
    void EnableBraceMatching(bool enable) { braceMatching_ = enable; }
    void SetBraceStyle(int32_t style) { braceStyle_ = style; }
    void SetBracesSloppy(bool sloppy) { bracesSloppy_ = sloppy; }
    void EnableBraceInsert(bool enable) { braceInsert_ = enable; }
    bool IsBraceInsertEnabled() const { return braceInsert_; }

protected:
    virtual IndentationStatus GetIndentState(int32_t line);
    // The indentation in columns of the line after the given one.
    virtual int32_t IndentOfBlock(int32_t line);
    // Runs of characters in either style (-1 matches none), at most count of them; the number stored.
    virtual uint32_t GetLinePartsInStyle(int32_t line, int32_t style1, int32_t style2, TextString* parts, int32_t count);
    virtual bool RangeIsAllWhitespace(int32_t start, int32_t end);
    // Sets a line's indentation keeping the selection on the same characters; only with automatic indentation.
    virtual void SetLineIndentation(int32_t line, int32_t indent);
    // Whether the caret is inside the braces found.
    virtual bool FindMatchingBracePosition(bool editor, int32_t& braceAtCaret, int32_t& braceOpposite, bool sloppy);

private:
    bool CaretIsFree();
    bool IsBraceAt(int32_t position, int32_t mask, int32_t styleCheck);

    bool autoIndent_ = false;
    bool indentOpening_ = false;
    bool indentClosing_ = false;
    bool highlightGuide_ = false;
    int32_t statementLookback_ = 20;
    StyleAndWords statementIndent_{5, "case default do else for if while"};
    StyleAndWords statementEnd_{10, ";"};
    StyleAndWords blockStart_{10, "{"};
    StyleAndWords blockEnd_{10, "}"};
    bool braceInsert_ = true;
    bool braceMatching_ = false;
    int32_t braceStyle_ = 10;
    bool bracesSloppy_ = false;
    UI_TextEditor* editor_;
};

}
