// The form framework stand-in on its own: the application's title, the error display and its
// dispatch, Enter on buttons, the key-press event of an input field, the hidden memo, the frame.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/forms/application.h"
#include "platform/forms/button.h"
#include "platform/forms/edit.h"
#include "platform/forms/form.h"
#include "platform/forms/label.h"
#include "platform/forms/memo.h"
#include "platform/rtl/exception.h"
#include "tests/app/app_test_support.h"

namespace {

using app_test::ErrorRecorder;

// Drives the form framework with Qt events sent to the widgets behind its controls, without either
// program's window. Most tests build SmallForm, whose constructor shows and activates it, then
// send keys or clicks and check what the handlers recorded or what the controls now hold. A
// failure thrown in a handler goes to the application-wide error display, so a test that expects
// one either creates an ErrorRecorder before the form or lets the real box open and answers it
// from a timer. InkOf renders a label and counts its dark pixels, so that two font weights can be
// compared without a stored picture.
TEST(ApplicationTitle, FromTheProgramFileName) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"LUMBRA.EXE", "Lumbra"},
        {"Dotrell.exe", "Dotrell"},
        {"DEMO.TEST.EXE", "Demo"},            // cut at the first full stop
        {"/usr/local/bin/Lumbra", "Lumbra"},  // the folder goes
        {"/opt/v1.2/Dotrell", "Dotrell"},     // a full stop in a folder cuts nothing
        {"lumbra", "lumbra"},                 // the first character is kept as it is
        {"mIXED.case.txt", "mixed"},
        {"ЗАДАЧА.EXE", "Задача"},  // lowered beyond ASCII too
        {".hidden", ""},
        {"", ""},
    };
    // The cases fix the order of the steps. The folder must go before the cut at the full stop, or
    // "/opt/v1.2/Dotrell" would be cut inside its folder name. Lowering starts at the second
    // character, so "mIXED" gives "mixed" while "LUMBRA" keeps its capital.
    for (const auto& c : cases)
        EXPECT_EQ(forms::ApplicationTitleFromPath(c.path), c.title) << c.path;
}

// A form with two buttons and a field, for the framework's own behaviour.
struct SmallForm : forms::TForm {
    // The tab orders 0, 1 and 2 go to First, Field and Second, so First holds the focus once the
    // window is active. The click handlers set here are defaults: a test that needs others assigns
    // OnClick again after construction.
    SmallForm() {
        SetBounds(100, 100, 300, 200);
        First = NewControl<forms::TButton>("First");
        First->SetBounds(10, 10, 75, 25);
        First->SetTabOrder(0);
        Field = NewControl<forms::TEdit>("Field");
        Field->SetBounds(10, 40, 100, 21);
        Field->SetTabOrder(1);
        Second = NewControl<forms::TButton>("Second");
        Second->SetBounds(10, 70, 75, 25);
        Second->SetTabOrder(2);
        First->OnClick = [this](forms::TObject*) { Pressed.push_back("First"); };
        Second->OnClick = [this](forms::TObject*) { Pressed.push_back("Second"); };
        Show();
        Widget()->activateWindow();
        // Focus and key events depend on an active window, hence the wait. ASSERT macros cannot be
        // used in a constructor, so a timeout is not reported here; the Enter test checks
        // First->Focused() itself.
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(Widget());
    }
    // The cast is unchecked and relies on the field's widget being a QLineEdit. Tests use it to
    // reach the selection and paste().
    QLineEdit* Line() const { return static_cast<QLineEdit*>(Field->Widget()); }

    forms::TButton* First;
    forms::TEdit* Field;
    forms::TButton* Second;
    // Names are kept in the order of the presses, so one comparison checks which buttons fired,
    // how often and in what order.
    std::vector<std::string> Pressed;
};

// The handlers throw two rtl exceptions and one plain std::runtime_error. Each click has to return
// here normally, so the exception must be caught before it can pass through Qt's event delivery,
// which does not support that.
TEST(Dispatch, AFailureLeavingAHandlerIsShownAndTheProgramGoesOn) {
    ErrorRecorder errors;
    SmallForm form;
    int reachedAfterThrow = 0;
    form.First->OnClick = [&](forms::TObject*) {
        throw rtl::EConvertError("'' is not a valid floating point value");
        ++reachedAfterThrow;
    };
    form.Second->OnClick = [&](forms::TObject*) { throw rtl::EListError("List index out of bounds (6)"); };

    QTest::mouseClick(form.First->Widget(), Qt::LeftButton);
    QTest::mouseClick(form.Second->Widget(), Qt::LeftButton);
    form.Second->OnClick = [](forms::TObject*) { throw std::runtime_error("any other failure"); };
    QTest::mouseClick(form.Second->Widget(), Qt::LeftButton);

    ASSERT_EQ(errors.Shown.size(), 3u);
    // The thrown texts carry no full stop; the display adds it, depending on the last character.
    // 'e' (101) sorts after '.' (46), so this text gains one, while ')' (41) does not.
    EXPECT_EQ(errors.Shown[0].Text, "'' is not a valid floating point value.");
    EXPECT_EQ(errors.Shown[1].Text, "List index out of bounds (6)");  // ')' sorts before '.'
    EXPECT_EQ(errors.Shown[2].Text, "any other failure.");
    for (const auto& shown : errors.Shown)
        EXPECT_EQ(shown.Caption, forms::Application::Instance()->Title());
    // The throw ends the handler for good: the display reports the failure and does not resume
    // after it.
    EXPECT_EQ(reachedAfterThrow, 0);
    EXPECT_TRUE(form.Visible());
}

TEST(ErrorDisplay, TheDefaultIsAModalCriticalBoxCaptionedWithTheTitle) {
    SmallForm form;
    form.First->OnClick = [](forms::TObject*) { throw rtl::EOverflow(); };

    // The values are copied while the box is open, because the checks run after it has been
    // dismissed. The button pointers may be dangling by then, so only their number is read.
    struct Seen {
        bool found = false;
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QList<QAbstractButton*> buttons;
        bool modal = false;
    } seen;
    // The box runs its own loop: look for it from inside that loop, then press its OK button.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The first ticks can come before the box is up; the timer then simply tries again 10 ms
        // later.
        if (!box)
            return;
        poll.stop();
        seen = {true, box->windowTitle(), box->text(), box->icon(), box->buttons(), box->isModal()};
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    poll.start(10);
    // Keeps the test from hanging. If the poll has not dismissed a message box after five seconds,
    // whatever modal widget is open gets closed, the click below returns, and seen.found reports
    // the failure.
    QTimer::singleShot(5000, [&] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    // This call does not return until the box is closed, so both timers have to be running before
    // it.
    QTest::mouseClick(form.First->Widget(), Qt::LeftButton);

    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.caption.toStdString(), forms::Application::Instance()->Title());
    EXPECT_EQ(seen.text.toStdString(), "Floating point overflow.");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons.size(), 1);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // dismissed, and the program goes on
    EXPECT_TRUE(form.Visible());
}

// Whatever the message, the box fits on the screen, shows the start and the end of the text, and
// keeps the whole text in its details where it had to leave anything out.
TEST(ErrorDisplay, TheBoxStaysOnTheScreenForAnyText) {
    const std::string tail = "' is not a valid floating point value.";
    std::string blanks;
    // Sixty copies of eight characters make 480, with a blank after every third character where a
    // line can wrap.
    for (int i = 0; i < 60; ++i)
        blanks += "1,5 2.5 ";
    // Length alone does not decide whether a text is shown whole. The second case has 1 + 480 + 38
    // = 519 characters and stays whole because it can wrap, while the single long word has only 1
    // + 400 + 38 = 439 and is shortened.
    const struct {
        const char* what;
        std::string text;
        bool whole;  // shown as it is, without details
    } cases[] = {
        {"short", "'2,5" + tail, true},
        {"a few hundred characters with blanks", "'" + blanks + tail, true},
        {"one long word", "'" + std::string(400, '7') + tail, false},
        {"many long words", "'" + std::string(3000, '7') + " " + std::string(3000, '8') + tail, false},
        {"too long to wrap on the screen", "'" + blanks + blanks + blanks + blanks + blanks + blanks + tail, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto box = forms::MakeErrorBox(c.text, "Lumbra", nullptr);
        // Uses show() rather than the box's own modal loop, so the test keeps control and can
        // measure the box as soon as it is exposed.
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        const QRect screen = box->screen()->availableGeometry();
        EXPECT_LE(box->frameGeometry().width(), screen.width());
        EXPECT_LE(box->frameGeometry().height(), screen.height());
        EXPECT_TRUE(screen.contains(box->frameGeometry()))
            << "box at " << box->frameGeometry().x() << "," << box->frameGeometry().y();
        const std::string shown = box->text().toStdString();
        EXPECT_EQ(shown.substr(0, 1), "'");
        // Guards the subtraction below: sizes are unsigned, so a text shorter than the tail would
        // wrap round to a huge start position.
        ASSERT_GE(shown.size(), tail.size());
        EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail) << "the end of the message is on the screen";
        if (c.whole) {
            EXPECT_EQ(shown, c.text);
            EXPECT_TRUE(box->detailedText().isEmpty());
        } else {
            EXPECT_LT(shown.size(), c.text.size());
            EXPECT_EQ(box->detailedText().toStdString(), c.text);
        }
        EXPECT_EQ(box->windowTitle(), "Lumbra");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_NE(box->button(QMessageBox::Ok), nullptr);
    }
}

TEST(Keyboard, EnterPressesTheFocusedButtonAndNothingElse) {
    SmallForm form;
    ASSERT_TRUE(form.First->Focused());  // the first tab stop, once the form is active
    QTest::keyClick(form.First->Widget(), Qt::Key_Return);
    form.Second->SetFocus();
    // The keypad's Enter is a different Qt key from Return, so each needs its own check.
    QTest::keyClick(form.Second->Widget(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(form.Second->Widget(), Qt::Key_Escape);
    form.Field->SetFocus();
    QTest::keyClick(form.Line(), Qt::Key_Return);  // no default button
    QTest::keyClick(form.Line(), Qt::Key_Escape);  // no cancel button
    // Five keys were sent but only two count: Escape on a button, and both keys in the field, add
    // nothing.
    EXPECT_EQ(form.Pressed, (std::vector<std::string>{"First", "Second"}));
}

// The tab order, not the order of creation, decides the first focus and where Tab goes.
TEST(Keyboard, TabOrderIsTheControlsTabOrderNotTheirCreationOrder) {
    forms::TForm form;
    form.SetBounds(100, 100, 300, 200);
    // These go to B0, B1 and B2 in turn, so the walk by tab order is B1 (0), B0 (1), B2 (2).
    const int orders[] = {1, 0, 2};
    std::vector<forms::TButton*> buttons;
    for (int i = 0; i < 3; ++i) {
        buttons.push_back(form.NewControl<forms::TButton>("B" + std::to_string(i)));
        buttons.back()->SetBounds(10, 10 + 30 * i, 75, 25);
        buttons.back()->SetTabOrder(orders[i]);
    }
    form.Show();
    form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    // The list starts with the control focused on activation. Three Tabs follow, and the last one
    // wraps from B2 back to B1.
    std::vector<std::string> names{QApplication::focusWidget()->objectName().toStdString()};
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        names.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"B1", "B0", "B2", "B1"}));
}

TEST(KeyPress, SeesTypedCharactersWithTheirCodes) {
    SmallForm form;
    std::vector<int> seen;
    form.Field->OnKeyPress = [&](forms::TObject* sender, char& key) {
        EXPECT_EQ(sender, form.Field);
        // A plain char may be signed; going through unsigned char keeps codes from 0x80 up from
        // turning negative.
        seen.push_back(static_cast<unsigned char>(key));
    };
    form.Field->SetFocus();
    QTest::keyClicks(form.Line(), "a1 ");
    QTest::keyClick(form.Line(), Qt::Key_Backspace);
    QTest::keyClick(form.Line(), Qt::Key_Return);
    QTest::keyClick(form.Line(), Qt::Key_Escape);
    QTest::keyClick(form.Line(), Qt::Key_V, Qt::ControlModifier);
    // Keys that type nothing are not seen.
    QTest::keyClick(form.Line(), Qt::Key_Delete);
    QTest::keyClick(form.Line(), Qt::Key_Left);
    QTest::keyClick(form.Line(), Qt::Key_Home);
    // Editing keys arrive as control codes: Backspace is 8, Return 13 and Escape 27. Ctrl+V is 22,
    // as V is the 22nd letter.
    EXPECT_EQ(seen, (std::vector<int>{'a', '1', ' ', 8, 13, 27, 22}));
}

TEST(KeyPress, ANullCharacterIsSwallowedWithoutAnyOtherEffect) {
    SmallForm form;
    form.Field->OnKeyPress = [](forms::TObject*, char& key) {
        if (key == 'x' || key == 8 || static_cast<unsigned char>(key) >= 0x80)
            key = 0;
    };
    form.Field->SetFocus();
    QTest::keyClicks(form.Line(), "12");
    QTest::keyClick(form.Line(), Qt::Key_Left);
    // The selection makes a leak visible: a character let through would replace the selected "1",
    // and Backspace would delete it.
    form.Line()->setSelection(0, 1);
    QTest::keyClicks(form.Line(), "x");
    QTest::keyClick(form.Line(), Qt::Key_Backspace);
    // The handler stops this letter with its 0x80 test, so it must arrive there as a byte from the
    // upper half.
    QTest::sendKeyEvent(QTest::Click, form.Line(), Qt::Key_unknown, QString::fromUtf8("ж"), Qt::NoModifier);
    EXPECT_EQ(form.Field->Text(), "12");
    EXPECT_EQ(form.Line()->selectedText(), "1");  // the selection survives too
}

TEST(KeyPress, AReplacementTypesItsOwnCharacter) {
    SmallForm form;
    // key is a reference, and the value left in it is what gets typed, so the comma becomes a full
    // stop while "1" and "5" pass unchanged.
    form.Field->OnKeyPress = [](forms::TObject*, char& key) {
        if (key == ',')
            key = '.';
    };
    form.Field->SetFocus();
    QTest::keyClicks(form.Line(), "1,5");
    EXPECT_EQ(form.Field->Text(), "1.5");
}

TEST(KeyPress, PastedTextIsNotFiltered) {
    SmallForm form;
    // This handler swallows every typed character, so text in the field can only have come past
    // it. Code that reads a filtered field must therefore not count on finding only the allowed
    // characters.
    form.Field->OnKeyPress = [](forms::TObject*, char& key) { key = 0; };
    QApplication::clipboard()->setText("-abc 1");
    form.Line()->paste();  // what the context menu's Paste does
    EXPECT_EQ(form.Field->Text(), "-abc 1");
}

// How much ink a label's text leaves on a light background: its dark pixels and its rightmost column.
struct LabelInk {
    int pixels = 0;
    // Stays -1 when no dark pixel is found, which is below any real column.
    int right = -1;
};

// Draws one fixed caption in the given font on a white form and counts the pixels darker than
// mid-grey. The font's colour must be dark, or nothing is counted.
LabelInk InkOf(const forms::TFont& font) {
    forms::TForm form;
    form.SetBounds(100, 100, 300, 100);
    form.SetColor(chart::clWhite);
    auto* label = form.NewControl<forms::TLabel>("Label");
    label->SetBounds(10, 10, 250, 30);
    label->SetCaption("Enter please sigma ");
    label->SetFont(font);
    form.Show();
    const QImage image = label->Widget()->grab().toImage();
    LabelInk ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ++ink.pixels;
                ink.right = std::max(ink.right, x);
            }
    return ink;
}

// Bold text carries visibly more ink than the same text in the regular weight, whether the face has
// a bold of its own or not (the chancery substitute has none), and is not emboldened twice.
TEST(Label, BoldTextIsDrawnBoldWhateverTheFace) {
    // Relies on Label1 being the first component and having a font of its own, since the pointer
    // is followed unchecked. The assertion below stops the test if the described style changes.
    const forms::TFont label1 = *app::LumbraWindow().Components.front().Font;  // Label1's own font
    ASSERT_EQ(label1.Style, forms::fsBold | forms::fsItalic);
    const struct {
        const char* name;
        unsigned slant;
    } faces[] = {
        {"Monotype Corsiva", forms::fsItalic},
        {"MS Sans Serif", 0},
        {"MS Sans Serif", forms::fsItalic},
    };
    for (const auto& face : faces) {
        forms::TFont regular = label1;
        regular.Name = face.name;
        // Label1's own aqua (0, 255, 255) has a grey value of 167, above InkOf's limit of 128, so
        // no pixel would count in that colour.
        regular.Color = chart::clBlack;
        regular.Style = face.slant;
        forms::TFont bold = regular;
        bold.Style |= forms::fsBold;
        const LabelInk thin = InkOf(regular);
        const LabelInk thick = InkOf(bold);
        SCOPED_TRACE(std::string(face.name) + (face.slant ? " italic" : ""));
        ASSERT_GT(thin.pixels, 50) << "the text is drawn";
        // The limits are 1.2 and 2.5 times in whole-number arithmetic: with 100 thin pixels the
        // bold text needs more than 120 and fewer than 250.
        EXPECT_GT(thick.pixels, thin.pixels * 6 / 5);
        EXPECT_LT(thick.pixels, thin.pixels * 5 / 2);
        EXPECT_GE(thick.right, thin.right);
    }
}

TEST(Memo, AHiddenMemoHasNoWidgetWhateverItsLines) {
    SmallForm form;
    auto* memo = form.NewControl<forms::TMemo>("Memo");
    memo->SetBounds(120, 10, 150, 100);
    memo->SetVisible(false);
    for (int i = 0; i < 10000; ++i)
        memo->Lines.Add("u[1,0]= 0.0000   y[1,0]= 0.0000");
    EXPECT_EQ(memo->Widget(), nullptr);

    // Becoming visible on a form that is already shown must create the widget, show it and place
    // it by the bounds set earlier.
    memo->SetVisible(true);
    ASSERT_NE(memo->Widget(), nullptr);
    EXPECT_TRUE(memo->Widget()->isVisible());
    EXPECT_EQ(memo->Widget()->geometry(), QRect(120, 10, 150, 100));
}

TEST(Form, KeepsItsOuterSizeAndMovesNoControlWhenResized) {
    SmallForm form;
    // SetBounds gives the outer size, so the frame is compared here and not the client area.
    EXPECT_EQ(form.Widget()->frameGeometry(), QRect(100, 100, 300, 200));
    form.Widget()->resize(500, 400);
    // Lets pending resize events be handled before the positions are checked.
    QTest::qWait(0);
    EXPECT_EQ(form.First->Widget()->geometry(), QRect(10, 10, 75, 25));
    EXPECT_EQ(form.Field->Widget()->geometry(), QRect(10, 40, 100, 21));
}

}  // namespace
