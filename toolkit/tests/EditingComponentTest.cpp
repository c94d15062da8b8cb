// The editing component offscreen: notifications reach the container in order as events carrying the record, a
// component that was not made answers 0, and lexer 106 styles each Vuld class.
#include "ToolkitTestSupport.h"

#include "toolkit/editing/EditingComponent.h"

#include <QAbstractScrollArea>
#include <QApplication>

#include <gtest/gtest.h>

namespace toolkit_tests {
namespace {

using editing::EditingComponent;
using editing::SCNotification;

// These are Scintilla's own message numbers, which Send passes on with a wParam and an lParam; the
// numbers must match the editing library, since nothing here would translate a wrong one.
constexpr uint32_t SCI_GETLENGTH = 2006;
constexpr uint32_t SCI_GETSTYLEAT = 2010;
constexpr uint32_t SCI_SETTEXT = 2181;
constexpr uint32_t SCI_SETMARGINWIDTHN = 2242;
constexpr uint32_t SCI_SETMARGINSENSITIVEN = 2246;
constexpr uint32_t SCI_SETLEXER = 4001;
constexpr uint32_t SCI_GETLEXER = 4002;
constexpr uint32_t SCI_COLOURISE = 4003;
constexpr uint32_t SCI_SETKEYWORDS = 4005;

// Records the notifications it handles.
class Recorder : public OS_ViewContainer {
public:
    // Answering true marks the notification as handled. Whatever else arrives goes to the base
    // class, so the container still behaves as an ordinary view.
    bool UI_HandleOSEvent(OS_Event* event) override
    {
        // The lParam is a pointer in disguise, so a zero one is turned away here, before the cast
        // and the copy below read through it.
        if (event->GetMsg() != editing::kNotifyMessage || event->GetLParam() == 0)
            return OS_ViewContainer::UI_HandleOSEvent(event);
        const auto* notification = reinterpret_cast<const SCNotification*>(event->GetLParam());
        // This copies the struct but not what its text field points to. Once the event is over,
        // the pointer in the copy must not be read; the string kept in texts stands in for it.
        records.push_back(*notification);
        // The text lives only as long as the event.
        texts.push_back(notification->text ? std::string(notification->text, static_cast<size_t>(notification->length)) : "");
        return true;
    }
    // Grows in step with texts: entry i of one belongs to entry i of the other, so both have to be
    // cleared together.
    std::vector<SCNotification> records;
    // Holds an empty string where a notification carried no text, which keeps the indexes aligned
    // with records.
    std::vector<std::string> texts;
};

// Types one character, clicks once in the margin and then checks the recorded notifications twice:
// first the order of their codes, then the fields each kind carries.
TEST(EditingComponent, TypingAndMarginClicksNotifyTheContainerInOrder)
{
    boost::intrusive_ptr<OS_Window> window = shownWindow(400, 300);
    boost::intrusive_ptr<Recorder> container(new Recorder);
    container->UI_SetLocalRectF(RectF(0, 0, 400, 300));
    window->ChildPushBack(container);
    EditingComponent component(container.get());
    ASSERT_TRUE(component.IsCreated());
    component.SetSize(400, 300);
    // Margin 1 becomes 16 pixels wide and sensitive to clicks. The click at x = 5 further down
    // therefore falls inside it and is reported as a margin click instead of only moving the
    // caret.
    component.Send(SCI_SETMARGINWIDTHN, 1, 16);
    component.Send(SCI_SETMARGINSENSITIVEN, 1, 1);
    window->UI_UpdateNow();
    auto* widget = static_cast<QAbstractScrollArea*>(component.GetWidget());
    // Creating, sizing and showing the component may already have sent notifications. Dropping
    // them leaves only what the key and the click cause.
    container->records.clear();
    container->texts.clear();

    QTest::keyClick(widget, Qt::Key_X);
    // Code 2007 is expected between the typed character and the click, so the pending painting and
    // events are run through before the mouse is used.
    widget->viewport()->repaint();
    QApplication::processEvents();
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QApplication::processEvents();

    std::vector<uint32_t> codes;
    // Reduces the records to the four codes of interest and folds neighbouring repeats into one:
    // 2008, 2008, 2001 becomes 2008, 2001. A code that comes back after a different one is kept,
    // and would fail the comparison.
    for (const SCNotification& record : container->records) {
        const uint32_t code = record.nmhdr.code;
        if ((code == 2001 || code == 2007 || code == 2008 || code == 2010) && (codes.empty() || codes.back() != code))
            codes.push_back(code);
    }
    ASSERT_EQ(codes, std::vector<uint32_t>({2008, 2001, 2007, 2010}));
    int inserts = 0;
    for (size_t i = 0; i < container->records.size(); ++i) {
        const SCNotification& record = container->records[i];
        // A 2008 record can report other changes than an insertion, so the lowest bit of
        // modificationType picks out the insertions.
        if (record.nmhdr.code == 2008 && (record.modificationType & 1)) {
            ++inserts;
            // Reads the saved string, because record.text is no longer valid by now.
            EXPECT_EQ(container->texts[i], "x");
        } else if (record.nmhdr.code == 2001) {
            EXPECT_EQ(record.ch, 'x');
        } else if (record.nmhdr.code == 2010) {
            EXPECT_EQ(record.margin, 1);
            EXPECT_EQ(record.position, 0);
        }
    }
    // The checks in the loop pass silently if no record matches. Counting the insertions proves
    // that one was seen, and that the key was not inserted twice.
    EXPECT_EQ(inserts, 1);
    EXPECT_EQ(component.Send(SCI_GETLENGTH), 1);
}

TEST(EditingComponent, AComponentThatWasNotMadeAnswersZero)
{
    boost::intrusive_ptr<Recorder> container(new Recorder);
    // The switch is static and so applies to whatever component is made next. It is on only around
    // this one constructor and off again at once, so that later tests get working components.
    EditingComponent::SetCreationFailsForTesting(true);
    EditingComponent component(container.get());
    EditingComponent::SetCreationFailsForTesting(false);
    EXPECT_FALSE(component.IsCreated());
    const char text[] = "hello";
    // A real text is passed so that the length asked for next means something: a component that
    // had taken "hello" would answer 5, not 0.
    EXPECT_EQ(component.Send(SCI_SETTEXT, 0, reinterpret_cast<intptr_t>(text)), 0);
    EXPECT_EQ(component.Send(SCI_GETLENGTH), 0);
    EXPECT_EQ(component.Send(SCI_SETLEXER, 106), 0);
    EXPECT_EQ(component.Send(SCI_GETLEXER), 0);
    // Sizing has to be harmless too when there is nothing to size.
    component.SetSize(10, 10);
    EXPECT_TRUE(container->records.empty());
}

TEST(EditingComponent, Lexer106StylesEachVuldClassAndPublishedLexersStayTheComponents)
{
    boost::intrusive_ptr<Recorder> container(new Recorder);
    EditingComponent component(container.get());
    component.Send(SCI_SETLEXER, 106);
    EXPECT_EQ(component.Send(SCI_GETLEXER), 106);
    // The position in this array is the keyword set number given to SCI_SETKEYWORDS. The words
    // come back in the text below, where "op", from list 2, is expected as style g and "vt0", from
    // list 3, as h.
    const char* lists[] = {"mov tex", "va0 vc", "op", "vt0", "x y z w", "2d linear"};
    for (uintptr_t list = 0; list < 6; ++list)
        component.Send(SCI_SETKEYWORDS, list, reinterpret_cast<intptr_t>(lists[list]));
    // Has one piece for each style: "-2" is an offset including its minus sign, "2d" a texture
    // word, and "q", which is in none of the lists, a plain identifier.
    const std::string text = "tex op, vc[va0.x-2], vt0 <2d> q // c";
    component.Send(SCI_SETTEXT, 0, reinterpret_cast<intptr_t>(text.c_str()));
    // Styles from position 0 to the end of the document, which is what -1 means. It has to follow
    // the lexer, the keywords and the text, and come before the styles are read.
    component.Send(SCI_COLOURISE, 0, -1);
    std::string styles;
    // Turns each character's style number into a letter, 0 into a and 10 into k, so that a failure
    // shows the whole line at once and lines up with the text character by character.
    for (size_t at = 0; at < text.size(); ++at)
        styles += static_cast<char>('a' + component.Send(SCI_GETSTYLEAT, at));
    // a default, b comment, c identifier, d operator, e instruction, f g h registers, i swizzle, j texture, k offset.
    EXPECT_EQ(styles, "eeeaggdaffdfffdikkddahhhadjjdacabbbb");
    // The style requests of lexer 106 stay inside the component.
    for (const SCNotification& record : container->records)
        EXPECT_NE(record.nmhdr.code, 2000u);

    component.Send(SCI_SETLEXER, 3);
    EXPECT_EQ(component.Send(SCI_GETLEXER), 3);
    // The text is unchanged but still carries the styles of lexer 106, in which its last character
    // had style 1 (b). Only after restyling does the 2 expected below come from lexer 3.
    component.Send(SCI_COLOURISE, 0, -1);
    EXPECT_EQ(component.Send(SCI_GETSTYLEAT, text.size() - 1), 2);  // the C++ lexer's line comment
}

}
}
