// Test helpers: an editor in a shown window with its gates open to the tests and its sends recorded, and scripts
// run through texteditor-script's interpreter.
#pragma once

#include "qeltexteditor/UI_TextEditor.h"
#include "toolkit/editing/EditingComponent.h"
#include "tools/texteditor/TextEditorScript.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace qeltexteditor_tests {

using namespace qeltexteditor;

struct Sent {
    uint32_t message;
    intptr_t word;
    intptr_t value;
    bool operator==(const Sent& other) const
    {
        return message == other.message && word == other.word && value == other.value;
    }
};

// Gates made public, and every message sent while recording.
class OpenEditor : public UI_TextEditor {
public:
    using UI_TextEditor::DoCommand;
    using UI_TextEditor::GetCommand;
    using UI_TextEditor::SetCommand;

    OpenEditor()
    {
        GetView()->SetSendObserver([this](uint32_t message, intptr_t word, intptr_t value, const TextString*, const TextString*) {
            if (recording)
                sent.push_back({message, word, value});
        });
    }
    // What the operation sent.
    template <typename F>
    std::vector<Sent> Sends(F&& operation)
    {
        sent.clear();
        recording = true;
        operation();
        recording = false;
        return sent;
    }
    bool recording = false;
    std::vector<Sent> sent;
};

// An editor filling a shown 600x400 window, in DejaVu Sans Mono.
class EditorTest : public testing::Test {
protected:
    EditorTest() : window_(new qelui::ui::OS_Window), editor_(new OpenEditor)
    {
        window_->UI_SetLocalRectF(qelui::ui::RectF(0, 0, 600, 400));
        editor_->UI_SetLocalRectF(qelui::ui::RectF(0, 0, 600, 400));
        window_->ChildPushBack(editor_);
        window_->UI_Show(true);
        editor_->SetFontName(LexerUnit::DEFAULT, "DejaVu Sans Mono");
        editor_->StyleClearAll();
    }
    ~EditorTest() override
    {
        window_->DeleteChildren();
        QApplication::processEvents();
    }
    OpenEditor& Editor() { return *editor_; }

    boost::intrusive_ptr<qelui::ui::OS_Window> window_;
    boost::intrusive_ptr<OpenEditor> editor_;
};

struct ScriptResult {
    int status;
    std::string out;
    std::string errors;
};

inline ScriptResult RunScript(const std::string& script, bool noComponent = false)
{
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream errors;
    texteditor_script::Options options;
    options.noComponent = noComponent;
    const int status = texteditor_script::RunScript(in, options, out, errors);
    return {status, out.str(), errors.str()};
}

// The lines of the output that start with the prefix.
inline std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    return lines;
}

}
