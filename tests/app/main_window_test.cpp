// The programs' main window: start-up state, layout, the key filter of Edit1, the compute
// command's input step and its failures, the graph command on both programs, the keyboard.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/chart/colors.h"
#include "platform/forms/application.h"
#include "platform/rtl/exception.h"
#include "tests/app/app_test_support.h"
#include "tests/support/expect_throw_msg.h"
#include "tests/support/scoped_environment.h"

namespace {

using app_test::ErrorRecorder;
using app_test::Program;

// Runs the main window of both programs through mouse and key events. Most tests build a Program,
// which ties a window description to its own SolverState, then type into Edit1 and Edit2, click
// Button1 to compute and BitBtn1 to plot. Results are read back from the state, from the chart's
// series and the memo's lines, and failures from the ErrorRecorder. The order matters: BitBtn1
// stays disabled until Button1 has been pressed, and the recorder is created before the window so
// that it outlives it. Variant holds what differs between the programs, and the tests on
// BothPrograms run once for each.
struct Variant {
    const char* name;
    // A function rather than a reference, so the description is fetched when a test calls it and
    // not while the globals below are being initialised.
    const app::WindowDescription& (*description)();
    int seriesCount;
};
// GoogleTest finds this overload by argument type and prints the program's name instead of the raw
// bytes of the struct.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }
const Variant LumbraProgram{"Lumbra", &app::LumbraWindow, 22};
const Variant DotrellProgram{"Dotrell", &app::DotrellWindow, 6};

class BothPrograms : public ::testing::TestWithParam<Variant> {};
// The last argument turns the program's name into the test's suffix, so it must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(, BothPrograms, ::testing::Values(LumbraProgram, DotrellProgram),
                         [](const auto& info) { return std::string(info.param.name); });

// Sends one key event per character, so Edit1's filter sees each of them. Text already in the
// field is not cleared first.
void Type(forms::TEdit* edit, const char* text) {
    edit->SetFocus();
    QTest::keyClicks(edit->Widget(), text);
}

// Goes through the widget's mouse handling, so unlike a direct call of OnClick it does nothing on
// a disabled button.
void Click(forms::TButton* button) { QTest::mouseClick(button->Widget(), Qt::LeftButton); }

TEST_P(BothPrograms, StartsWithCaptionsSetGraphDisabledAndEverythingEmpty) {
    Program p(GetParam().description());
    app::TForm1& f = *p.Form;
    EXPECT_EQ(f.Caption(), "Задача№4");
    EXPECT_EQ(f.Button1->Caption(), "счет");
    EXPECT_TRUE(f.Button1->Enabled());
    EXPECT_EQ(f.BitBtn1->Caption(), "graph");
    EXPECT_FALSE(f.BitBtn1->Enabled());
    // Checked on the widget as well as on the control, as the widget's state is what decides
    // whether a click has any effect.
    EXPECT_FALSE(f.BitBtn1->Widget()->isEnabled());
    EXPECT_EQ(f.Button2->Caption(), "Exit");
    EXPECT_EQ(f.Label1->Caption(), "Enter please sigma ");
    EXPECT_EQ(f.Edit1->Text(), "");
    EXPECT_EQ(f.Edit2->Text(), "");
    EXPECT_EQ(f.Memo1->Lines.Count(), 0);  // the description's "Memo1" line is gone
    EXPECT_FALSE(f.Memo1->Visible());
    EXPECT_EQ(f.Memo1->Widget(), nullptr);
    ASSERT_EQ(f.Chart1->SeriesCount(), GetParam().seriesCount);
    for (int k = 0; k < f.Chart1->SeriesCount(); ++k)
        EXPECT_EQ(f.Chart1->Series(k).Count(), 0);
    EXPECT_TRUE(f.Button1->Focused());  // the first tab stop
    // Zero here means that no computation has run; the tests of failing input use the same sign.
    EXPECT_EQ(p.State.SpaceSteps, 0);
}

// The caption's ink inside a button, away from its border: its darkest grey and how many pixels
// stand out from the button's face.
struct CaptionInk {
    // Stays at white when no pixel stands out from the face.
    int darkest = 255;
    int pixels = 0;
};

// Counts the pixels more than 40 grey levels darker than the button's face. The face is sampled
// from the picture, as its shade depends on the widget style: with a face of 240, for example, a
// pixel counts below 200.
CaptionInk InkOf(const forms::TButton& button) {
    const QImage image = button.Widget()->grab().toImage();
    // Takes 6 pixels off each side and 5 off the top and bottom, which leaves 63 x 15 of a 75 x 25
    // button at normal scale, so that border lines are not counted as text.
    const QRect inner = image.rect().adjusted(6, 5, -6, -5);
    const int face = qGray(image.pixel(inner.topLeft()));  // the caption is centred: no text here
    CaptionInk ink;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            if (const int grey = qGray(image.pixel(x, y)); grey < face - 40) {
                ++ink.pixels;
                ink.darkest = std::min(ink.darkest, grey);
            }
    return ink;
}

TEST_P(BothPrograms, TheGraphButtonLooksDisabledUntilTheFirstCompute) {
    ErrorRecorder errors;
    Program p(GetParam().description());
    // Has to be grabbed before the click, which changes the button's look. Button1 supplies the
    // look of an enabled caption to compare with.
    const CaptionInk disabled = InkOf(*p.Form->BitBtn1);
    const CaptionInk compute = InkOf(*p.Form->Button1);
    Click(p.Form->Button1);  // fails on the empty field, and enables the graph button all the same
    const CaptionInk enabled = InkOf(*p.Form->BitBtn1);

    EXPECT_GT(disabled.pixels, 20) << "a disabled caption is greyed, not hidden";
    EXPECT_GT(enabled.pixels, 20);
    // Grey runs from 0 for black to 255 for white, so lighter means larger: with an enabled
    // caption at 10, the disabled one must be above 60 at its darkest.
    EXPECT_GT(disabled.darkest, enabled.darkest + 50) << "the disabled caption is no lighter";
    EXPECT_LE(std::abs(enabled.darkest - compute.darkest), 20) << "enabled, it reads like the compute button";
}

// Each member of the window is bound to the control of its name and class; a description that lacks
// one or gives it another class stops the window's making with a message that names it.
TEST(Binding, AMissingComponentOrOneOfAnotherClassFailsWithItsName) {
    auto without = [](const char* name) {
        // The returned function runs long after this lambda has ended, so the name is captured by
        // value; the predicate inside runs at once and can use references. The lambda in recast
        // follows the same rule.
        return [name](app::WindowDescription& d) {
            std::erase_if(d.Components, [&](const app::ComponentDescription& c) { return c.Name == name; });
        };
    };
    auto recast = [](const char* name, app::ComponentClass cls) {
        return [name, cls](app::WindowDescription& d) {
            for (app::ComponentDescription& c : d.Components)
                if (c.Name == name)
                    c.Class = cls;
        };
    };
    using enum app::ComponentClass;
    const struct {
        std::function<void(app::WindowDescription&)> change;
        const char* message;
    } cases[] = {
        {without("Edit2"), "Form has no component named 'Edit2'"},
        {without("Chart1"), "Form has no component named 'Chart1'"},
        {recast("Edit1", TButton), "Component 'Edit1' is a TButton, not a TEdit"},
        {recast("BitBtn1", TButton), "Component 'BitBtn1' is a TButton, not a TBitBtn"},
        {recast("Chart1", TMemo), "Component 'Chart1' is a TMemo, not a TChart"},
        {recast("Label1", TEdit), "Component 'Label1' is a TEdit, not a TLabel"},
    };
    for (const auto& c : cases) {
        // A copy for each case: LumbraWindow() returns a const reference, and one case's change
        // must not carry over into the next.
        app::WindowDescription description = app::LumbraWindow();
        c.change(description);
        solver::SolverState state;
        // The constructor alone has to throw, so no window is shown in this test.
        EXPECT_THROW_MSG(app::TForm1(description, state), forms::EComponentError, c.message);
    }
}

TEST_P(BothPrograms, PlacesEveryControlAsDrawn) {
    Program p(GetParam().description());
    const app::TForm1& f = *p.Form;
    const struct {
        const forms::TControl* control;
        QRect bounds;
    } cases[] = {
        {f.Label1, {32, 7, 129, 18}},    {f.Button1, {480, 272, 75, 25}}, {f.Edit1, {176, 8, 33, 21}},
        {f.BitBtn1, {480, 297, 75, 25}}, {f.Button2, {480, 322, 75, 25}}, {f.Edit2, {256, 8, 57, 21}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.control->Widget()->geometry(), c.bounds) << c.control->Name();
    // Chart1 on the form gives the chart itself and not a control, so its widget is looked up by
    // object name.
    const QWidget* chart = f.Widget()->findChild<QWidget*>("Chart1");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->geometry(), QRect(8, 48, 465, 337));
    EXPECT_EQ(chart->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(f.Widget()->frameGeometry(), QRect(118, 107, 568, 428));

    // Colours and fonts as the widgets got them.
    EXPECT_EQ(f.Widget()->palette().color(QPalette::Window), QColor(0, 0, 255));
    const QWidget* label = f.Label1->Widget();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 255, 255));
    EXPECT_EQ(label->font().family(), "Z003");
    EXPECT_EQ(label->font().pixelSize(), 16);
    EXPECT_TRUE(label->font().italic());  // its bold is drawn by the label (Label.BoldTextIsDrawnBoldWhateverTheFace)
    EXPECT_FALSE(label->autoFillBackground());  // the window's blue shows through
    EXPECT_EQ(f.Button1->Widget()->font().family(), "Liberation Sans");
    EXPECT_EQ(f.Button1->Widget()->font().pixelSize(), 11);
    // clActiveCaption stands for a system colour, so the expected value is resolved by ToQColor
    // instead of being written out as numbers. The last check shows that Edit2 does not share this
    // background.
    EXPECT_EQ(f.Edit1->Widget()->palette().color(QPalette::Base), graphics::ToQColor(chart::clActiveCaption));
    EXPECT_EQ(f.Edit1->Widget()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_NE(f.Edit2->Widget()->palette().color(QPalette::Base), graphics::ToQColor(chart::clActiveCaption));
}

TEST(Series, LumbraHoldsTwentyTwoLineSeriesInTheChartsOrder) {
    // The window is not shown, since only the chart's contents are checked.
    Program p(app::LumbraWindow(), false);
    const chart::TChart& c = *p.Form->Chart1;
    // Series20 sits at index 7, so names and indices do not run in step: up to index 6 the number
    // is one above the index, from 8 to 19 they are equal, and Series21 and Series22 are at 20 and
    // 21. Code that picks a series by index must follow this order.
    const std::vector<std::string> names = {"Series1",  "Series2",  "Series3",  "Series4",  "Series5",  "Series6",
                                            "Series7",  "Series20", "Series8",  "Series9",  "Series10", "Series11",
                                            "Series12", "Series13", "Series14", "Series15", "Series16", "Series17",
                                            "Series18", "Series19", "Series21", "Series22"};
    ASSERT_EQ(c.SeriesCount(), 22);
    for (int k = 0; k < 22; ++k) {
        EXPECT_EQ(c.Series(k).Name, names[static_cast<std::size_t>(k)]);
        EXPECT_TRUE(c.Series(k).JoinsPoints());
        EXPECT_FALSE(c.Series(k).Pointer.Visible);
        EXPECT_EQ(c.Series(k).XValues.Order, chart::loAscending);
        EXPECT_EQ(c.Series(k).YValues.Order, chart::loNone);
    }
    EXPECT_EQ(c.Series(7).SeriesColor, chart::clRed);
    EXPECT_EQ(c.Series(8).SeriesColor, chart::clTeal);
    EXPECT_EQ(c.Series(21).SeriesColor, chart::clGreen);
}

TEST(Series, DotrellHoldsSixPointSeriesAndNoIndexSix) {
    Program p(app::DotrellWindow(), false);
    chart::TChart& c = *p.Form->Chart1;
    ASSERT_EQ(c.SeriesCount(), 6);
    const chart::TColor colours[] = {chart::clRed,  chart::clGreen, chart::clYellow,
                                     chart::clBlue, chart::clWhite, chart::clGray};
    for (int k = 0; k < 6; ++k) {
        EXPECT_FALSE(c.Series(k).JoinsPoints());
        EXPECT_TRUE(c.Series(k).Pointer.Visible);
        EXPECT_EQ(c.Series(k).Pointer.Style, chart::psRectangle);
        EXPECT_EQ(c.Series(k).SeriesColor, colours[k]);
    }
    // The last valid index is 5. Asking for the next one throws instead of returning anything,
    // which is how the graph command comes to fail in this program.
    EXPECT_THROW(c.Series(6), rtl::EListError);
}

TEST(Edit1Filter, LetsOnlyDigitsSeparatorsAndBackspaceAct) {
    // The characters that pass close up: "1e-3 x2" loses 'e', '-', the blank and 'x' and leaves
    // "132". In the last case the fourth Backspace finds an empty field and does nothing.
    const struct {
        const char* typed;
        int backspaces;
        const char* text;
    } cases[] = {
        {"abcxyzE", 0, ""},    {"-+ ", 0, ""},        {"0123456789", 0, "0123456789"},
        {"1,5.2", 0, "1,5.2"}, {"1e-3 x2", 0, "132"}, {"125", 1, "12"},
        {"125", 4, ""},
    };
    for (const auto& c : cases) {
        // A new window for each case, as typed text would otherwise add up from case to case.
        Program p(app::LumbraWindow());
        Type(p.Form->Edit1, c.typed);
        for (int i = 0; i < c.backspaces; ++i)
            QTest::keyClick(p.Form->Edit1->Widget(), Qt::Key_Backspace);
        EXPECT_EQ(p.Form->Edit1->Text(), c.text) << c.typed;
    }
}

TEST(Edit1Filter, ASwallowedCharacterLeavesTheCaretWhereItWas) {
    Program p(app::LumbraWindow());
    auto* line = static_cast<QLineEdit*>(p.Form->Edit1->Widget());
    Type(p.Form->Edit1, "12");
    QTest::keyClick(line, Qt::Key_Left);
    QTest::keyClicks(line, "a-");
    // The caret stood at 2 after "12" and at 1 after the Left key. As the two swallowed characters
    // do not move it, the 5 lands between the digits and gives "152".
    EXPECT_EQ(line->cursorPosition(), 1);
    QTest::keyClicks(line, "5");
    EXPECT_EQ(p.Form->Edit1->Text(), "152");
}

TEST(Edit1Filter, EnterInAFieldChangesNothingAndPressesNoButton) {
    ErrorRecorder errors;
    Program p(app::LumbraWindow());
    Type(p.Form->Edit1, "2");
    QTest::keyClick(p.Form->Edit1->Widget(), Qt::Key_Return);
    QTest::keyClick(p.Form->Edit1->Widget(), Qt::Key_Escape);
    EXPECT_EQ(p.Form->Edit1->Text(), "2");
    // A press of Button1 would have enabled this button even on failure, so its staying disabled
    // shows that no compute was started.
    EXPECT_FALSE(p.Form->BitBtn1->Enabled());
    EXPECT_TRUE(errors.Shown.empty());
}

TEST(Edit2, TakesAnyTypedText) {
    Program p(app::LumbraWindow());
    // Edit2 has no key filter, so text that is not a number gets in and is noticed only when the
    // compute command converts it.
    Type(p.Form->Edit2, "-1e+5 abc");
    EXPECT_EQ(p.Form->Edit2->Text(), "-1e+5 abc");
}

// The compute command's input step when a field is not a number: the graph button is enabled all
// the same, the fields are stored up to the failing one, and no computation runs.
TEST(ComputeCommand, AFieldThatIsNotANumberStopsTheCommandAfterEnablingGraph) {
    // Edit1 is read and stored before Edit2 is read. With "2" and "" the sigma is therefore
    // already 2 when Edit2 fails, while an empty Edit1 stops the command before anything is
    // stored. 1e400 is well formed but beyond the range of a double, about 1.8e308, so it gives
    // the overflow message. The message quotes the text as typed, with its leading blank.
    const struct {
        const char* edit1;
        const char* edit2;
        const char* shown;
        double sigma;  // 0: not stored
    } cases[] = {
        {"", "", "'' is not a valid floating point value.", 0.0},
        {"2", "", "'' is not a valid floating point value.", 2.0},
        {"1", "abc", "'abc' is not a valid floating point value.", 1.0},
        {"2", "1e400", "Floating point overflow.", 2.0},
        {"2", " 1 2", "' 1 2' is not a valid floating point value.", 2.0},
    };
    for (const auto& c : cases) {
        ErrorRecorder errors;
        Program p(app::LumbraWindow());
        // The 7 is neither zero nor a value typed in any case, so finding it again shows that the
        // failed command neither stored a new value nor reset the old one.
        p.State.AuxValue = 7.0;  // as an earlier command could have left it
        Type(p.Form->Edit1, c.edit1);
        Type(p.Form->Edit2, c.edit2);
        Click(p.Form->Button1);

        ASSERT_EQ(errors.Shown.size(), 1u) << c.edit1 << " / " << c.edit2;
        EXPECT_EQ(errors.Shown[0].Text, c.shown);
        EXPECT_EQ(errors.Shown[0].Caption, forms::Application::Instance()->Title());
        EXPECT_TRUE(p.Form->BitBtn1->Enabled());
        EXPECT_EQ(p.State.Sigma, c.sigma);
        EXPECT_EQ(p.State.AuxValue, 7.0);
        EXPECT_EQ(p.State.SpaceSteps, 0);  // the computation never started
        EXPECT_EQ(p.Form->Memo1->Lines.Count(), 0);
    }
}

TEST(ComputeCommand, ReadsTheFieldsWithTheLocalesSeparator) {
    // The test depends on a locale of the system with a decimal comma, and is skipped where that
    // is not installed.
    SKIP_UNLESS_LOCALE_INSTALLED(lumbra_test::CommaLocale);
    // Set before the window is made and kept for the rest of the test, so both compute commands
    // read their fields under it.
    lumbra_test::ScopedEnvironment environment("LC_ALL", lumbra_test::CommaLocale);
    ErrorRecorder errors;
    Program p(app::LumbraWindow());
    Type(p.Form->Edit1, "0,5");
    Type(p.Form->Edit2, "1,25");
    Click(p.Form->Button1);
    EXPECT_EQ(p.State.Sigma, 0.5);
    EXPECT_EQ(p.State.AuxValue, 1.25);

    // Type does not clear the field, so the old "0,5" has to go first.
    p.Form->Edit1->SetText("");
    Type(p.Form->Edit1, "0.5");  // passes the filter, but is not a number here
    Click(p.Form->Button1);
    ASSERT_FALSE(errors.Shown.empty());
    EXPECT_EQ(errors.Shown.back().Text, "'0.5' is not a valid floating point value.");
}

TEST_P(BothPrograms, ASuccessfulComputeTouchesNeitherChartNorMemo) {
    ErrorRecorder errors;
    Program p(GetParam().description());
    Type(p.Form->Edit1, "2");
    Type(p.Form->Edit2, "1");
    Click(p.Form->Button1);
    EXPECT_TRUE(errors.Shown.empty());
    EXPECT_EQ(p.State.Sigma, 2.0);
    EXPECT_EQ(p.State.AuxValue, 1.0);
    // The number of steps is no longer 0, which shows that the computation ran. Its results stay
    // in the state: the loops below find no point and no report line, as those come only with the
    // graph command.
    EXPECT_EQ(p.State.SpaceSteps, 10);
    EXPECT_TRUE(p.Form->BitBtn1->Enabled());
    for (int k = 0; k < p.Form->Chart1->SeriesCount(); ++k)
        EXPECT_EQ(p.Form->Chart1->Series(k).Count(), 0);
    EXPECT_EQ(p.Form->Memo1->Lines.Count(), 0);
}

// What one graph command after the compute (sigma 2, 10 x 10 grid) does in each program.
struct GraphOutcome {
    Variant program;
    std::vector<int> points;  // added to each series, in the chart's order
    const char* error;        // the message shown, or none
    int reportLines;          // added to Memo1
};
void PrintTo(const GraphOutcome& c, std::ostream* os) { *os << c.program.name; }

class GraphCommand : public ::testing::TestWithParam<GraphOutcome> {};

// Lumbra plots layers 0..9 (ten nodes each), then the last layer and its reference into series 10
// and writes the report; Dotrell, with six series, stops at series 6 with the list error and
// writes no report. A second command does it all again, on top of the first.
INSTANTIATE_TEST_SUITE_P(
    , GraphCommand,
    ::testing::Values(GraphOutcome{LumbraProgram,
                                   {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                   nullptr,
                                   132},
                      GraphOutcome{DotrellProgram, {10, 10, 10, 10, 10, 10}, "List index out of bounds (6)", 0}),
    [](const auto& info) { return std::string(info.param.program.name); });

TEST_P(GraphCommand, EachCommandPlotsAndReportsOrFailsTheSameAgain) {
    const GraphOutcome& c = GetParam();
    ErrorRecorder errors;
    Program p(c.program.description());
    Type(p.Form->Edit1, "2");
    Type(p.Form->Edit2, "1");
    Click(p.Form->Button1);
    ASSERT_TRUE(errors.Shown.empty());
    // Stops here if the counts differ, because the loop below uses the series index to read
    // c.points.
    ASSERT_EQ(p.Form->Chart1->SeriesCount(), static_cast<int>(c.points.size()));
    // Totals grow with each round, as nothing is cleared in between. In Lumbra series 0 holds 10
    // and then 20 points, series 10 holds 20 and then 40, and the memo 132 and then 264 lines. In
    // Dotrell the points added before the failure stay, so its six series also go from 10 to 20.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("graph command " + std::to_string(round));
        Click(p.Form->BitBtn1);
        if (c.error) {
            // Each round must add exactly one failure, so the count equals the round's number.
            ASSERT_EQ(errors.Shown.size(), static_cast<std::size_t>(round));
            EXPECT_EQ(errors.Shown.back().Text, c.error);  // no full stop after ')'
        } else {
            EXPECT_TRUE(errors.Shown.empty());
        }
        for (int k = 0; k < p.Form->Chart1->SeriesCount(); ++k)
            EXPECT_EQ(p.Form->Chart1->Series(k).Count(), round * c.points[static_cast<std::size_t>(k)])
                << "series " << k;
        EXPECT_EQ(p.Form->Memo1->Lines.Count(), round * c.reportLines);
    }
    if (c.reportLines > 0) {
        EXPECT_EQ(p.Form->Memo1->Lines[0], "layer  0");
    }
    EXPECT_EQ(p.Form->Memo1->Widget(), nullptr);  // still hidden, still without a widget
    EXPECT_TRUE(p.Form->Visible());
}

TEST_P(BothPrograms, GraphAfterAFailedFirstComputePlotsNothingAndReportsNoNodes) {
    ErrorRecorder errors;
    Program p(GetParam().description());
    Click(p.Form->Button1);  // fails on the empty Edit1, but enables the graph button
    ASSERT_EQ(errors.Shown.size(), 1u);
    Click(p.Form->BitBtn1);
    // No new failure, not even in Dotrell: with no nodes to plot, the command does not ask for the
    // missing series 6.
    EXPECT_EQ(errors.Shown.size(), 1u);
    for (int k = 0; k < p.Form->Chart1->SeriesCount(); ++k)
        EXPECT_EQ(p.Form->Chart1->Series(k).Count(), 0);
    // Two lines are written even without a single node.
    EXPECT_EQ(p.Form->Memo1->Lines.Count(), 2);
}

TEST(Keyboard, EnterAtStartUpPressesCompute) {
    ErrorRecorder errors;
    Program p(app::LumbraWindow());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, p.Form->Button1->Widget());
    // The key goes to the widget that has the focus at start-up, with no click before it.
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_TRUE(p.Form->BitBtn1->Enabled());
    ASSERT_EQ(errors.Shown.size(), 1u);
    EXPECT_EQ(errors.Shown[0].Text, "'' is not a valid floating point value.");
    // Edit1 is read first and fails, so neither value is stored and both are still at their
    // initial zero.
    EXPECT_EQ(p.State.Sigma, 0.0);
    EXPECT_EQ(p.State.AuxValue, 0.0);
}

// Tab from Button1 around the window: the disabled graph button, the chart and the hidden memo
// are passed over.
TEST(Keyboard, TabFollowsTheTabOrderPastWhatCannotTakeTheFocus) {
    ErrorRecorder errors;
    Program p(app::LumbraWindow());
    app::TForm1& f = *p.Form;
    // Presses Tab five times from the current focus and notes the name after each move, so the
    // starting control appears only if the walk comes back to it.
    const auto walk = [&] {
        std::vector<std::string> names;
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            names.push_back(QApplication::focusWidget()->objectName().toStdString());
        }
        return names;
    };
    ASSERT_TRUE(f.Button1->Focused());
    // Four controls can take the focus at this point, so the fourth Tab returns to Button1 and the
    // fifth repeats Edit1.
    EXPECT_EQ(walk(), (std::vector<std::string>{"Edit1", "Button2", "Edit2", "Button1", "Edit1"}));

    // The first walk ended on Edit1; the second has to start from Button1 again to be comparable.
    f.Button1->SetFocus();
    QTest::keyClick(f.Button1->Widget(), Qt::Key_Return);  // compute: enables the graph button
    // The compute fails on the empty fields but still enables BitBtn1, which now comes between
    // Edit1 and Button2. With five stops, the fifth Tab ends on Button1. The recorder also keeps
    // an error box from opening and taking the focus.
    EXPECT_EQ(walk(), (std::vector<std::string>{"Edit1", "BitBtn1", "Button2", "Edit2", "Button1"}));
}

}  // namespace
