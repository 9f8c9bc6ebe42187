// Soak: each program through a thousand random steps of what a user can do with its window (a key
// into Edit1, text typed into Edit2, anything pasted into either field, the compute and the graph
// button by mouse or by Enter on the focused button), checked after every step against a model of
// what the window must then hold:
//   - the fields: a key whose character the filter refuses leaves Edit1 as it was (text, caret and
//     selection); every other key, and every paste, leaves a field as a plain line edit given the
//     same input leaves it;
//   - the solver state: the model's own SolverState, run through the input step and the computation
//     with the texts that the fields really hold, equals the window's bit for bit;
//   - the error display: exactly the model's messages, in order, full-stop rule applied, under the
//     application's title; nothing else reaches it and nothing gets past it;
//   - the chart's points per series and Memo1's lines, which only grow: a graph command on a grid
//     adds 120 points and a 132-line report in Lumbra, 60 points and the list error at series index
//     6 in Dotrell; before a grid exists it adds no point and the 2-line report of no nodes;
//   - the graph button: disabled until the first compute press, enabled from that press on.
// The seed is fixed; LUMBRA_SOAK_SEED=<n> replays another one. A failure names seed and step.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/layer_report.h"
#include "platform/rtl/display_message.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/tstrings.h"
#include "solver/compute_command.h"
#include "solver/solver.h"
#include "tests/app/app_test_support.h"
#include "tests/support/scoped_environment.h"

namespace {

using app_test::ErrorRecorder;
using app_test::Program;

constexpr std::uint64_t DefaultSeed = 20240611;
constexpr int Steps = 1000;

std::uint64_t SoakSeed() {
    const char* text = std::getenv("LUMBRA_SOAK_SEED");
    std::uint64_t seed = DefaultSeed;
    if (text != nullptr && *text != '\0')
        std::from_chars(text, text + std::strlen(text), seed);
    return seed;
}

// splitmix64: the same sequence from a seed on every platform and standard library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    bool OneIn(int n) { return Below(n) == 0; }
    template <class T, std::size_t N>
    const T& Pick(const std::array<T, N>& items) {
        return items[static_cast<std::size_t>(Below(int(N)))];
    }

private:
    std::uint64_t state_;
};

// ---- Keys -------------------------------------------------------------------------------------

// One key press as the keyboard delivers it, and the character that Edit1's key-press handler
// receives for it: none for keys that type nothing (caret keys, Delete).
struct Key {
    Qt::Key code;
    QString text;
    Qt::KeyboardModifiers modifiers;
    std::optional<char> typed;
    std::string name;
};

void Press(QWidget* widget, const Key& key) {
    QTest::sendKeyEvent(QTest::Click, widget, key.code, key.text, key.modifiers);
}

Key PrintableKey(char c) {
    return {QTest::asciiToKey(c), QString(QChar::fromLatin1(c)), Qt::NoModifier, c, std::string("'") + c + "'"};
}

// Text beyond ASCII: the handler sees the first byte of its UTF-8 form, which no ASCII test matches.
Key TextKey(const char* utf8) {
    const QString text = QString::fromUtf8(utf8);
    return {Qt::Key_unknown, text, Qt::NoModifier, static_cast<char>(text.toUtf8().front()), utf8};
}

Key ControlKey(int letter) {  // Ctrl+A .. Ctrl+Z type the characters 1 .. 26
    const auto code = static_cast<Qt::Key>(Qt::Key_A + letter);
    return {code, QString(QChar::fromLatin1(static_cast<char>('a' + letter))), Qt::ControlModifier,
            static_cast<char>(letter + 1), std::string("Ctrl+") + static_cast<char>('A' + letter)};
}

Key SpecialKey(Random& r) {
    const std::array<Key, 13> keys = {{
        {Qt::Key_Backspace, QString(QChar(8)), Qt::NoModifier, char(8), "Backspace"},
        {Qt::Key_Return, QString(QChar(13)), Qt::NoModifier, char(13), "Return"},
        {Qt::Key_Enter, QString(QChar(13)), Qt::KeypadModifier, char(13), "keypad Enter"},
        {Qt::Key_Escape, QString(QChar(27)), Qt::NoModifier, char(27), "Esc"},
        {Qt::Key_Delete, {}, Qt::NoModifier, std::nullopt, "Delete"},
        {Qt::Key_Left, {}, Qt::NoModifier, std::nullopt, "Left"},
        {Qt::Key_Right, {}, Qt::NoModifier, std::nullopt, "Right"},
        {Qt::Key_Home, {}, Qt::NoModifier, std::nullopt, "Home"},
        {Qt::Key_End, {}, Qt::NoModifier, std::nullopt, "End"},
        {Qt::Key_Home, {}, Qt::ShiftModifier, std::nullopt, "Shift+Home"},
        {Qt::Key_End, {}, Qt::ShiftModifier, std::nullopt, "Shift+End"},
        {Qt::Key_Left, {}, Qt::ShiftModifier, std::nullopt, "Shift+Left"},
        {Qt::Key_Right, {}, Qt::ShiftModifier, std::nullopt, "Shift+Right"},
    }};
    return r.Pick(keys);
}

const std::array<const char*, 8> WideText = {"ж", "é", "€", "½", "٣", "０", "№", "😀"};

Key Edit1Key(Random& r) {
    switch (r.Below(10)) {
    case 0:
    case 1:
        return PrintableKey(static_cast<char>(32 + r.Below(95)));
    case 2:  // what a number would need but the field refuses
        return PrintableKey("-+eE x"[r.Below(6)]);
    case 3:
    case 4:
        return PrintableKey("0123456789,."[r.Below(12)]);
    case 5:
        return TextKey(r.Pick(WideText));
    case 6:
        return ControlKey(r.Below(26));
    default:
        return SpecialKey(r);
    }
}

// The characters Edit1 lets through: Backspace, Enter, ",", ".", the digits and the locale's
// separator. Everything else typed is swallowed.
bool Edit1Accepts(char c, char separator) {
    return c == 8 || c == 13 || c == ',' || c == '.' || (c >= '0' && c <= '9') || c == separator;
}

// ---- Fields -----------------------------------------------------------------------------------

struct FieldState {
    QString text;
    int cursor = 0;
    int selectionStart = -1;
    int selectionLength = 0;
    bool operator==(const FieldState&) const = default;
};

FieldState StateOf(const QLineEdit& e) {
    return {e.text(), e.cursorPosition(), e.selectionStart(), e.selectionLength()};
}

std::string Show(const FieldState& s) {
    return "'" + s.text.toStdString() + "' caret " + std::to_string(s.cursor) + " selection " +
           std::to_string(s.selectionStart) + "+" + std::to_string(s.selectionLength);
}

// A plain line edit, without filter, put in the state a field is in: what the field must become
// when it lets an input through is what this one becomes from the same input.
void Mirror(const FieldState& from, QLineEdit& to) {
    to.setText(from.text);
    if (from.selectionLength > 0) {
        if (from.cursor == from.selectionStart)
            to.setSelection(from.selectionStart + from.selectionLength, -from.selectionLength);
        else
            to.setSelection(from.selectionStart, from.selectionLength);
    } else {
        to.setCursorPosition(from.cursor);
    }
}

QAction* ContextAction(QMenu& menu, const char* objectName, const char* text) {
    for (QAction* action : menu.actions()) {
        if (action->objectName() == QLatin1String(objectName))
            return action;
        QString plain = action->text();
        plain.remove('&');
        if (plain.startsWith(QLatin1String(text)))
            return action;
    }
    return nullptr;
}

// ---- Pasted text ------------------------------------------------------------------------------

// Anything a clipboard can hold, leaning towards texts near the number grammar so that computes
// succeed often enough to reach the grid: numbers with blanks, signs, both separators, exponents
// (huge ones too), letters, the empty text, and random bytes made into valid UTF-8.
std::string PastedText(Random& r, char separator) {
    const std::string sep(1, separator);
    switch (r.Below(10)) {
    case 0:
    case 1:
    case 8:
    case 9: {
        const std::array<std::string, 12> good = {
            "2", "1", "3", "0" + sep + "5", "1" + sep + "5", "10", " 2 ", "+2", "2e0", "4", "0" + sep + "25", "7"};
        return r.Pick(good);
    }
    case 2: {
        // clang-format off
        const std::array<std::string, 34> edges = {
            "",       " ",        "-",      "+",           ".",        ",",       "e",      "1e",
            "1e+",    "1e5000",   "1e400",  "-1e400",      "1e-400",   "-2",      "0",      "-1" + sep + "9995",
            "-4",     "1E+3",     "+" + sep + "5", "-" + sep, "abc",   "1 2",     "\t2",    "2\n",
            "1e499",  "1e500",    "0x10",   "INF",         "nan",      "1" + sep + "2" + sep + "3",
            "   ",    "1e-5000",  "-0",     "2,5.5"};
        // clang-format on
        return r.Pick(edges);
    }
    case 3:
    case 4: {  // sign, digits, separator, digits, exponent, blanks: each part there or not
        std::string t;
        if (r.OneIn(4))
            t.append(static_cast<std::size_t>(1 + r.Below(3)), ' ');
        if (r.OneIn(3))
            t += r.OneIn(2) ? "-" : "+";
        for (int i = r.Below(4); i > 0; --i)
            t += static_cast<char>('0' + r.Below(10));
        if (r.OneIn(2))
            t += r.OneIn(6) ? (separator == '.' ? "," : ".") : sep;
        for (int i = r.Below(4); i > 0; --i)
            t += static_cast<char>('0' + r.Below(10));
        if (r.OneIn(3)) {
            t += r.OneIn(2) ? "e" : "E";
            if (r.OneIn(2))
                t += r.OneIn(2) ? "-" : "+";
            const std::array<std::string, 7> exponents = {"", "0", "3", "17", "308", "309", "499999"};
            t += r.Pick(exponents);
        }
        if (r.OneIn(4))
            t.append(static_cast<std::size_t>(1 + r.Below(2)), ' ');
        return t;
    }
    case 5: {  // letters and signs where digits belong
        std::string t;
        const char pool[] = "0123456789 +-eE.,xX_aZ";
        for (int i = r.Below(8); i > 0; --i)
            t += pool[r.Below(static_cast<int>(sizeof pool) - 1)];
        return t;
    }
    default: {  // random bytes, read as UTF-8 (ill-formed sequences become U+FFFD), NUL included
        QByteArray bytes;
        for (int i = r.Below(12); i > 0; --i) {
            const char c = static_cast<char>(r.Below(256));
            bytes.append(c);
        }
        return QString::fromUtf8(bytes).toStdString();
    }
    }
}

// ---- The model --------------------------------------------------------------------------------

struct Model {
    solver::SolverState State;
    bool GraphEnabled = false;
    std::vector<int> Points;          // per series
    int Lines = 0;                    // Memo1
    std::vector<std::string> Errors;  // as the display shows them
};

std::string ConversionMessage(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid floating point value";
}

bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameBits(a[i], b[i]))
            return false;
    return true;
}

bool SameBits(const solver::Table& a, const solver::Table& b) {
    if (a.Rows() != b.Rows() || a.Cols() != b.Cols())
        return false;
    for (std::size_t j = 0; j < a.Rows(); ++j)
        for (std::size_t n = 0; n < a.Cols(); ++n)
            if (!SameBits(a[j][n], b[j][n]))
                return false;
    return true;
}

// Every field of the two states, compared as bit patterns (so -0.0 and 0.0 differ).
void ExpectSameState(const solver::SolverState& window, const solver::SolverState& model) {
    const struct {
        const char* name;
        double a, b;
    } scalars[] = {
        {"Eps", window.Eps, model.Eps},
        {"Sigma", window.Sigma, model.Sigma},
        {"TimeSpan", window.TimeSpan, model.TimeSpan},
        {"TimeStep", window.TimeStep, model.TimeStep},
        {"SpaceStep", window.SpaceStep, model.SpaceStep},
        {"XRight", window.XRight, model.XRight},
        {"XLeft", window.XLeft, model.XLeft},
        {"AuxValue", window.AuxValue, model.AuxValue},
    };
    for (const auto& s : scalars)
        EXPECT_TRUE(SameBits(s.a, s.b)) << s.name << ": window " << s.a << ", model " << s.b;
    EXPECT_EQ(window.SpaceSteps, model.SpaceSteps);
    EXPECT_EQ(window.TimeSteps, model.TimeSteps);
    const struct {
        const char* name;
        const std::vector<double>& a;
        const std::vector<double>& b;
    } arrays[] = {
        {"XNodes", window.XNodes, model.XNodes},    {"TLayers", window.TLayers, model.TLayers},
        {"Iterate", window.Iterate, model.Iterate}, {"CoefA", window.CoefA, model.CoefA},
        {"CoefB", window.CoefB, model.CoefB},       {"CoefC", window.CoefC, model.CoefC},
        {"RhsF", window.RhsF, model.RhsF},          {"Alpha", window.Alpha, model.Alpha},
        {"Beta", window.Beta, model.Beta},
    };
    for (const auto& a : arrays)
        EXPECT_TRUE(SameBits(a.a, a.b)) << a.name;
    EXPECT_TRUE(SameBits(window.U, model.U)) << "U";
    EXPECT_TRUE(SameBits(window.Y, model.Y)) << "Y";
}

// ---- The soak ---------------------------------------------------------------------------------

struct Variant {
    const char* name;
    const app::WindowDescription& (*description)();
    bool dotrell;
    const char* locale;  // LC_ALL while it runs
    char separator;      // that locale's decimal separator: the model's, whatever the window reads
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name << " under " << v.locale; }

std::string VariantName(const ::testing::TestParamInfo<Variant>& info) {
    return std::string(info.param.name) + (info.param.separator == ',' ? "_CommaLocale" : "");
}

class Soak : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        SKIP_UNLESS_LOCALE_INSTALLED(GetParam().locale);
        environment_.Set("LC_ALL", GetParam().locale);
    }

    lumbra_test::ScopedEnvironment environment_;
};

struct Tally {
    int computes = 0, computesDone = 0, conversionFailures = 0, mathFailures = 0, otherFailures = 0;
    int graphs = 0, graphsOnGrid = 0, graphsDisabled = 0;
    int filteredOut = 0, letThrough = 0, pastes = 0;
};

TEST_P(Soak, ThousandRandomStepsLeaveTheWindowAsTheRulesSay) {
    const Variant& variant = GetParam();
    const std::uint64_t seed = SoakSeed();
    Random r(seed);
    ErrorRecorder errors;
    Program p(variant.description());
    app::TForm1& f = *p.Form;
    auto* edit1 = static_cast<QLineEdit*>(f.Edit1->Widget());
    auto* edit2 = static_cast<QLineEdit*>(f.Edit2->Widget());
    QLineEdit reference;  // never shown: the plain line edit the fields are held against
    const char separator = variant.separator;
    const std::string title = forms::Application::Instance()->Title();

    Model m;
    m.Points.assign(static_cast<std::size_t>(f.Chart1->SeriesCount()), 0);
    Tally tally;

    const auto expectField = [&](QLineEdit* field, const FieldState& expected, const std::string& what) {
        EXPECT_EQ(StateOf(*field), expected)
            << what << ": field " << Show(StateOf(*field)) << ", expected " << Show(expected);
    };

    // One key into Edit1: a character the filter refuses leaves the field exactly as it was; any
    // other key acts as on a plain line edit.
    const auto typeIntoEdit1 = [&](const Key& key, std::string& action) {
        action += " " + key.name;
        const FieldState before = StateOf(*edit1);
        Mirror(before, reference);
        Press(edit1, key);
        if (key.typed && !Edit1Accepts(*key.typed, separator)) {
            ++tally.filteredOut;
            expectField(edit1, before, action);
        } else {
            ++tally.letThrough;
            Press(&reference, key);
            expectField(edit1, StateOf(reference), action);
        }
    };

    for (int step = 1; step <= Steps && !HasFailure(); ++step) {
        std::string action;
        SCOPED_TRACE(::testing::Message() << variant.name << " seed " << seed << " (LUMBRA_SOAK_SEED), step " << step);
        switch (r.Below(20)) {
        case 0:
        case 1:
        case 2:
        case 3: {  // a few keys into Edit1, each checked
            f.Edit1->SetFocus();
            action = "Edit1 keys";
            for (int i = 1 + r.Below(4); i > 0; --i)
                typeIntoEdit1(Edit1Key(r), action);
            break;
        }
        case 4:
        case 5:
        case 6: {  // a field retyped from scratch with a number, as a user corrects it
            const bool sigma = r.OneIn(2);
            const std::string sep(1, separator);
            const std::array<std::string, 8> sigmas = {"2", "1", "3", "0" + sep + "5", "10", "1" + sep + "5", "0", "7"};
            const std::array<std::string, 8> auxes = {"1", "0", "-3", "2" + sep + "5", "1e400", "7", " 4", "1e-400"};
            const std::string text = sigma ? r.Pick(sigmas) : r.Pick(auxes);
            action = std::string("retype ") + (sigma ? "Edit1" : "Edit2") + " with '" + text + "':";
            if (sigma) {
                // Ctrl+A would be swallowed: Home, then Shift+End, selects the text.
                f.Edit1->SetFocus();
                typeIntoEdit1({Qt::Key_Home, {}, Qt::NoModifier, std::nullopt, "Home"}, action);
                typeIntoEdit1({Qt::Key_End, {}, Qt::ShiftModifier, std::nullopt, "Shift+End"}, action);
                for (char c : text)
                    typeIntoEdit1(PrintableKey(c), action);
                EXPECT_EQ(f.Edit1->Text(), text) << action;
            } else {
                f.Edit2->SetFocus();
                QTest::keyClick(edit2, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(edit2, QString::fromStdString(text));
                EXPECT_EQ(f.Edit2->Text(), text) << action;
            }
            break;
        }
        case 7: {  // a few characters typed into Edit2, which has no filter
            f.Edit2->SetFocus();
            Mirror(StateOf(*edit2), reference);
            if (edit2->text().size() > 24) {  // start afresh now and then, as a user would
                QTest::keyClick(edit2, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(&reference, Qt::Key_A, Qt::ControlModifier);
            }
            action = "Edit2 typed";
            for (int i = 1 + r.Below(5); i > 0; --i) {
                Key key = r.OneIn(2)   ? PrintableKey("0123456789"[r.Below(10)])
                          : r.OneIn(6) ? TextKey(r.Pick(WideText))
                          : r.OneIn(5) ? Key{Qt::Key_Backspace, QString(QChar(8)), Qt::NoModifier, char(8), "Backspace"}
                                       : PrintableKey(static_cast<char>(32 + r.Below(95)));
                action += " " + key.name;
                Press(edit2, key);
                Press(&reference, key);
            }
            expectField(edit2, StateOf(reference), action);
            break;
        }
        case 8:
        case 9:
        case 10:
        case 11: {  // paste through the clipboard
            ++tally.pastes;
            const std::string text = PastedText(r, separator);
            QApplication::clipboard()->setText(QString::fromStdString(text));
            const bool intoEdit1 = r.OneIn(2);
            QLineEdit* field = intoEdit1 ? edit1 : edit2;
            const bool replaceAll = r.Below(3) != 0 || field->text().size() > 24;
            action = std::string("paste '") + text + "' into " + (intoEdit1 ? "Edit1" : "Edit2") +
                     (replaceAll ? " over everything" : " at the caret");
            (intoEdit1 ? f.Edit1 : f.Edit2)->SetFocus();
            const FieldState before = StateOf(*field);
            Mirror(before, reference);
            if (replaceAll)
                reference.selectAll();
            reference.paste();
            if (intoEdit1) {
                // Ctrl+V types character 22, which the filter swallows like any other control
                // character; the field's context menu pastes without the filter.
                QTest::keyClick(edit1, Qt::Key_V, Qt::ControlModifier);
                expectField(edit1, before, action + " (Ctrl+V)");
                std::unique_ptr<QMenu> menu(edit1->createStandardContextMenu());
                QAction* selectAll = ContextAction(*menu, "select-all", "Select All");
                QAction* paste = ContextAction(*menu, "edit-paste", "Paste");
                ASSERT_NE(selectAll, nullptr);
                ASSERT_NE(paste, nullptr);
                if (replaceAll)
                    selectAll->trigger();
                // With nothing on the clipboard the menu offers no Paste: only the selection stays.
                if (paste->isEnabled())
                    paste->trigger();
                else
                    Mirror(StateOf(*edit1), reference);
            } else {
                if (replaceAll)
                    QTest::keyClick(edit2, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(edit2, Qt::Key_V, Qt::ControlModifier);
            }
            expectField(field, StateOf(reference), action);
            break;
        }
        case 12:
        case 13:
        case 14:
        case 15: {  // compute
            ++tally.computes;
            const std::string sigmaText = f.Edit1->Text();
            const std::string auxText = f.Edit2->Text();
            const bool byKey = r.OneIn(2);
            action = std::string("compute by ") + (byKey ? "Enter" : "mouse") + " with '" + sigmaText + "', '" +
                     auxText + "'";
            if (byKey) {
                f.Button1->SetFocus();
                QTest::keyClick(f.Button1->Widget(), Qt::Key_Return);
            } else {
                QTest::mouseClick(f.Button1->Widget(), Qt::LeftButton);
            }
            m.GraphEnabled = true;
            try {
                solver::StoreInputs(m.State, sigmaText, auxText, separator);
                solver::RunComputation(m.State);
                ++tally.computesDone;
            } catch (const rtl::EConvertError& e) {
                ++tally.conversionFailures;
                m.Errors.push_back(rtl::MessageForDisplay(e.Message()));
                // The message names the whole text of the field that failed, blanks and all.
                EXPECT_TRUE(e.Message() == ConversionMessage(sigmaText) || e.Message() == ConversionMessage(auxText))
                    << e.Message();
            } catch (const rtl::EMathError& e) {
                ++tally.mathFailures;
                m.Errors.push_back(rtl::MessageForDisplay(e.Message()));
            } catch (const rtl::Exception& e) {  // the solver's own limit on iterations
                ++tally.otherFailures;
                m.Errors.push_back(rtl::MessageForDisplay(e.Message()));
            }
            break;
        }
        default: {  // graph
            ++tally.graphs;
            const int linesBefore = f.Memo1->Lines.Count();
            const bool byKey = m.GraphEnabled && r.OneIn(2);
            action = std::string("graph by ") + (byKey ? "Enter" : "mouse") + (m.GraphEnabled ? "" : " (disabled)");
            if (byKey) {
                f.BitBtn1->SetFocus();
                QTest::keyClick(f.BitBtn1->Widget(), Qt::Key_Return);
            } else {
                QTest::mouseClick(f.BitBtn1->Widget(), Qt::LeftButton);
            }
            if (!m.GraphEnabled) {
                ++tally.graphsDisabled;
                break;
            }
            rtl::TStrings report;
            if (m.State.SpaceSteps > 0) {
                ++tally.graphsOnGrid;
                if (variant.dotrell) {
                    for (int k = 0; k < 6; ++k)
                        m.Points[static_cast<std::size_t>(k)] += 10;
                    m.Errors.push_back("List index out of bounds (6)");  // ends in ')': no full stop
                } else {
                    for (int k = 0; k < 10; ++k)
                        m.Points[static_cast<std::size_t>(k)] += 10;
                    m.Points[10] += 20;
                    output::WriteLayerReport(m.State, report, separator);
                    EXPECT_EQ(report.Count(), 132);
                }
            } else {
                output::WriteLayerReport(m.State, report, separator);
                EXPECT_EQ(report.Count(), 2);
            }
            m.Lines += report.Count();
            // The lines this command appended are the report of the model's state.
            if (f.Memo1->Lines.Count() == linesBefore + report.Count()) {
                for (int i = 0; i < report.Count(); ++i)
                    EXPECT_EQ(f.Memo1->Lines[linesBefore + i], report[i]) << "report line " << i;
            }
            break;
        }
        }
        SCOPED_TRACE(action);

        EXPECT_EQ(f.BitBtn1->Enabled(), m.GraphEnabled);
        EXPECT_EQ(f.BitBtn1->Widget()->isEnabled(), m.GraphEnabled);
        ExpectSameState(p.State, m.State);
        ASSERT_EQ(errors.Shown.size(), m.Errors.size()) << (errors.Shown.empty() ? "" : errors.Shown.back().Text);
        if (!m.Errors.empty()) {
            EXPECT_EQ(errors.Shown.back().Text, m.Errors.back());
            EXPECT_EQ(errors.Shown.back().Caption, title);
        }
        for (int k = 0; k < f.Chart1->SeriesCount(); ++k)
            EXPECT_EQ(f.Chart1->Series(k).Count(), m.Points[static_cast<std::size_t>(k)]) << "series " << k;
        EXPECT_EQ(f.Memo1->Lines.Count(), m.Lines);
    }

    std::printf(
        "[ soak     ] %s seed %llu: %d computes (%d complete, %d not a number, %d floating-point, %d other), "
        "%d graphs (%d on a grid, %d while disabled), %d keys into Edit1 (%d swallowed), %d pastes, "
        "%d errors shown, %d points, %d lines\n",
        variant.name, static_cast<unsigned long long>(seed), tally.computes, tally.computesDone,
        tally.conversionFailures, tally.mathFailures, tally.otherFailures, tally.graphs, tally.graphsOnGrid,
        tally.graphsDisabled, tally.letThrough + tally.filteredOut, tally.filteredOut, tally.pastes,
        static_cast<int>(errors.Shown.size()),
        [&] {
            int n = 0;
            for (int c : m.Points)
                n += c;
            return n;
        }(),
        m.Lines);
    // The walk has to reach what it is for: complete computes and graph commands on a grid.
    if (HasFailure())
        return;
    EXPECT_GE(tally.computesDone, 10);
    EXPECT_GE(tally.graphsOnGrid, 10);
    EXPECT_GE(tally.conversionFailures + tally.mathFailures, 10);
}

using lumbra_test::CommaLocale;
INSTANTIATE_TEST_SUITE_P(, Soak,
                         ::testing::Values(Variant{"Lumbra", &app::LumbraWindow, false, "C.UTF-8", '.'},
                                           Variant{"Dotrell", &app::DotrellWindow, true, "C.UTF-8", '.'},
                                           Variant{"Lumbra", &app::LumbraWindow, false, CommaLocale, ','},
                                           Variant{"Dotrell", &app::DotrellWindow, true, CommaLocale, ','}),
                         VariantName);

}  // namespace
