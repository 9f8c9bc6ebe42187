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

// One program's walk: the window, the plain line edit its fields are held against, the model of
// what the window must hold, and the tally. Each kind of step is one function; each takes the
// step and checks what the step itself decides (a field's state, a report's lines), and says in
// Action what it did. Check compares the whole window with the model after every step.
class Walk {
public:
    Walk(const Variant& variant, Random& r, Program& p, ErrorRecorder& errors)
        : variant_(variant), r_(r), p_(p), f_(*p.Form), errors_(errors),
          edit1_(static_cast<QLineEdit*>(f_.Edit1->Widget())), edit2_(static_cast<QLineEdit*>(f_.Edit2->Widget())),
          separator_(variant.separator), title_(forms::Application::Instance()->Title()) {
        model_.Points.assign(static_cast<std::size_t>(f_.Chart1->SeriesCount()), 0);
    }

    std::string Action;

    // A few keys into Edit1, each checked.
    void TypeKeysIntoEdit1() {
        f_.Edit1->SetFocus();
        Action = "Edit1 keys";
        for (int i = 1 + r_.Below(4); i > 0; --i)
            TypeIntoEdit1(Edit1Key(r_));
    }

    // A field retyped from scratch with a number, as a user corrects it.
    void RetypeAField() {
        const bool sigma = r_.OneIn(2);
        const std::string sep(1, separator_);
        const std::array<std::string, 8> sigmas = {"2", "1", "3", "0" + sep + "5", "10", "1" + sep + "5", "0", "7"};
        const std::array<std::string, 8> auxes = {"1", "0", "-3", "2" + sep + "5", "1e400", "7", " 4", "1e-400"};
        const std::string text = sigma ? r_.Pick(sigmas) : r_.Pick(auxes);
        Action = std::string("retype ") + (sigma ? "Edit1" : "Edit2") + " with '" + text + "':";
        if (sigma) {
            // Ctrl+A would be swallowed: Home, then Shift+End, selects the text.
            f_.Edit1->SetFocus();
            TypeIntoEdit1({Qt::Key_Home, {}, Qt::NoModifier, std::nullopt, "Home"});
            TypeIntoEdit1({Qt::Key_End, {}, Qt::ShiftModifier, std::nullopt, "Shift+End"});
            for (char c : text)
                TypeIntoEdit1(PrintableKey(c));
            EXPECT_EQ(f_.Edit1->Text(), text) << Action;
        } else {
            f_.Edit2->SetFocus();
            QTest::keyClick(edit2_, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit2_, QString::fromStdString(text));
            EXPECT_EQ(f_.Edit2->Text(), text) << Action;
        }
    }

    // A few characters typed into Edit2, which has no filter.
    void TypeIntoEdit2() {
        f_.Edit2->SetFocus();
        Mirror(StateOf(*edit2_), reference_);
        if (edit2_->text().size() > 24) {  // start afresh now and then, as a user would
            QTest::keyClick(edit2_, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(&reference_, Qt::Key_A, Qt::ControlModifier);
        }
        Action = "Edit2 typed";
        for (int i = 1 + r_.Below(5); i > 0; --i) {
            Key key = r_.OneIn(2)   ? PrintableKey("0123456789"[r_.Below(10)])
                      : r_.OneIn(6) ? TextKey(r_.Pick(WideText))
                      : r_.OneIn(5) ? Key{Qt::Key_Backspace, QString(QChar(8)), Qt::NoModifier, char(8), "Backspace"}
                                    : PrintableKey(static_cast<char>(32 + r_.Below(95)));
            Action += " " + key.name;
            Press(edit2_, key);
            Press(&reference_, key);
        }
        ExpectField(edit2_, StateOf(reference_));
    }

    // Paste through the clipboard.
    void Paste() {
        ++tally_.pastes;
        const std::string text = PastedText(r_, separator_);
        QApplication::clipboard()->setText(QString::fromStdString(text));
        const bool intoEdit1 = r_.OneIn(2);
        QLineEdit* field = intoEdit1 ? edit1_ : edit2_;
        const bool replaceAll = r_.Below(3) != 0 || field->text().size() > 24;
        Action = std::string("paste '") + text + "' into " + (intoEdit1 ? "Edit1" : "Edit2") +
                 (replaceAll ? " over everything" : " at the caret");
        (intoEdit1 ? f_.Edit1 : f_.Edit2)->SetFocus();
        const FieldState before = StateOf(*field);
        Mirror(before, reference_);
        if (replaceAll)
            reference_.selectAll();
        reference_.paste();
        if (intoEdit1) {
            // Ctrl+V types character 22, which the filter swallows like any other control
            // character; the field's context menu pastes without the filter.
            QTest::keyClick(edit1_, Qt::Key_V, Qt::ControlModifier);
            ExpectField(edit1_, before, " (Ctrl+V)");
            std::unique_ptr<QMenu> menu(edit1_->createStandardContextMenu());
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
                Mirror(StateOf(*edit1_), reference_);
        } else {
            if (replaceAll)
                QTest::keyClick(edit2_, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit2_, Qt::Key_V, Qt::ControlModifier);
        }
        ExpectField(field, StateOf(reference_));
    }

    // The compute button, by Enter or by mouse; the model computes from what the fields hold.
    void Compute() {
        ++tally_.computes;
        const std::string sigmaText = f_.Edit1->Text();
        const std::string auxText = f_.Edit2->Text();
        const bool byKey = r_.OneIn(2);
        Action =
            std::string("compute by ") + (byKey ? "Enter" : "mouse") + " with '" + sigmaText + "', '" + auxText + "'";
        if (byKey) {
            f_.Button1->SetFocus();
            QTest::keyClick(f_.Button1->Widget(), Qt::Key_Return);
        } else {
            QTest::mouseClick(f_.Button1->Widget(), Qt::LeftButton);
        }
        model_.GraphEnabled = true;
        try {
            solver::StoreInputs(model_.State, sigmaText, auxText, separator_);
            solver::RunComputation(model_.State);
            ++tally_.computesDone;
        } catch (const rtl::EConvertError& e) {
            ++tally_.conversionFailures;
            model_.Errors.push_back(rtl::MessageForDisplay(e.Message()));
            // The message names the whole text of the field that failed, blanks and all.
            EXPECT_TRUE(e.Message() == ConversionMessage(sigmaText) || e.Message() == ConversionMessage(auxText))
                << e.Message();
        } catch (const rtl::EMathError& e) {
            ++tally_.mathFailures;
            model_.Errors.push_back(rtl::MessageForDisplay(e.Message()));
        } catch (const rtl::Exception& e) {  // the solver's own limit on iterations
            ++tally_.otherFailures;
            model_.Errors.push_back(rtl::MessageForDisplay(e.Message()));
        }
    }

    // The graph button, by Enter or by mouse (by mouse only while it is disabled): the points it
    // adds, and the report it appends, line for line.
    void Graph() {
        ++tally_.graphs;
        const int linesBefore = f_.Memo1->Lines.Count();
        const bool byKey = model_.GraphEnabled && r_.OneIn(2);
        Action = std::string("graph by ") + (byKey ? "Enter" : "mouse") + (model_.GraphEnabled ? "" : " (disabled)");
        if (byKey) {
            f_.BitBtn1->SetFocus();
            QTest::keyClick(f_.BitBtn1->Widget(), Qt::Key_Return);
        } else {
            QTest::mouseClick(f_.BitBtn1->Widget(), Qt::LeftButton);
        }
        if (!model_.GraphEnabled) {
            ++tally_.graphsDisabled;
            return;
        }
        rtl::TStrings report;
        if (model_.State.SpaceSteps > 0) {
            ++tally_.graphsOnGrid;
            if (variant_.dotrell) {
                for (int k = 0; k < 6; ++k)
                    model_.Points[static_cast<std::size_t>(k)] += 10;
                model_.Errors.push_back("List index out of bounds (6)");  // ends in ')': no full stop
            } else {
                for (int k = 0; k < 10; ++k)
                    model_.Points[static_cast<std::size_t>(k)] += 10;
                model_.Points[10] += 20;
                output::WriteLayerReport(model_.State, report, separator_);
                EXPECT_EQ(report.Count(), 132);
            }
        } else {
            output::WriteLayerReport(model_.State, report, separator_);
            EXPECT_EQ(report.Count(), 2);
        }
        model_.Lines += report.Count();
        // The lines this command appended are the report of the model's state.
        if (f_.Memo1->Lines.Count() == linesBefore + report.Count()) {
            for (int i = 0; i < report.Count(); ++i)
                EXPECT_EQ(f_.Memo1->Lines[linesBefore + i], report[i]) << "report line " << i;
        }
    }

    // The whole window against the model: the graph button, the solver state, the errors shown,
    // the chart's points per series and Memo1's lines.
    void Check() {
        EXPECT_EQ(f_.BitBtn1->Enabled(), model_.GraphEnabled);
        EXPECT_EQ(f_.BitBtn1->Widget()->isEnabled(), model_.GraphEnabled);
        ExpectSameState(p_.State, model_.State);
        ASSERT_EQ(errors_.Shown.size(), model_.Errors.size())
            << (errors_.Shown.empty() ? "" : errors_.Shown.back().Text);
        if (!model_.Errors.empty()) {
            EXPECT_EQ(errors_.Shown.back().Text, model_.Errors.back());
            EXPECT_EQ(errors_.Shown.back().Caption, title_);
        }
        for (int k = 0; k < f_.Chart1->SeriesCount(); ++k)
            EXPECT_EQ(f_.Chart1->Series(k).Count(), model_.Points[static_cast<std::size_t>(k)]) << "series " << k;
        EXPECT_EQ(f_.Memo1->Lines.Count(), model_.Lines);
    }

    // What the walk did, and whether it reached what it is for: complete computes and graph
    // commands on a grid, and failures of both kinds.
    void Summarise(std::uint64_t seed, bool failed) const {
        int points = 0;
        for (const int n : model_.Points)
            points += n;
        std::printf(
            "[ soak     ] %s seed %llu: %d computes (%d complete, %d not a number, %d floating-point, %d other), "
            "%d graphs (%d on a grid, %d while disabled), %d keys into Edit1 (%d swallowed), %d pastes, "
            "%d errors shown, %d points, %d lines\n",
            variant_.name, static_cast<unsigned long long>(seed), tally_.computes, tally_.computesDone,
            tally_.conversionFailures, tally_.mathFailures, tally_.otherFailures, tally_.graphs, tally_.graphsOnGrid,
            tally_.graphsDisabled, tally_.letThrough + tally_.filteredOut, tally_.filteredOut, tally_.pastes,
            static_cast<int>(errors_.Shown.size()), points, model_.Lines);
        if (failed)
            return;
        EXPECT_GE(tally_.computesDone, 10);
        EXPECT_GE(tally_.graphsOnGrid, 10);
        EXPECT_GE(tally_.conversionFailures + tally_.mathFailures, 10);
    }

private:
    // One key into Edit1: a character the filter refuses leaves the field exactly as it was; any
    // other key acts as on a plain line edit.
    void TypeIntoEdit1(const Key& key) {
        Action += " " + key.name;
        const FieldState before = StateOf(*edit1_);
        Mirror(before, reference_);
        Press(edit1_, key);
        if (key.typed && !Edit1Accepts(*key.typed, separator_)) {
            ++tally_.filteredOut;
            ExpectField(edit1_, before);
        } else {
            ++tally_.letThrough;
            Press(&reference_, key);
            ExpectField(edit1_, StateOf(reference_));
        }
    }

    void ExpectField(QLineEdit* field, const FieldState& expected, const std::string& note = "") const {
        EXPECT_EQ(StateOf(*field), expected)
            << Action << note << ": field " << Show(StateOf(*field)) << ", expected " << Show(expected);
    }

    const Variant& variant_;
    Random& r_;
    Program& p_;
    app::TForm1& f_;
    ErrorRecorder& errors_;
    QLineEdit* edit1_;
    QLineEdit* edit2_;
    QLineEdit reference_;  // never shown: the plain line edit the fields are held against
    const char separator_;
    const std::string title_;
    Model model_;
    Tally tally_;
};

// The kinds of step, each with its share of the twenty equal chances a step is drawn from.
const struct {
    int Chances;
    void (Walk::*Take)();
} StepKinds[] = {
    {4, &Walk::TypeKeysIntoEdit1}, {3, &Walk::RetypeAField}, {1, &Walk::TypeIntoEdit2}, {4, &Walk::Paste},
    {4, &Walk::Compute},           {4, &Walk::Graph},
};

TEST_P(Soak, ThousandRandomStepsLeaveTheWindowAsTheRulesSay) {
    const Variant& variant = GetParam();
    const std::uint64_t seed = SoakSeed();
    Random r(seed);
    ErrorRecorder errors;
    Program p(variant.description());
    Walk walk(variant, r, p, errors);
    for (int step = 1; step <= Steps && !HasFailure(); ++step) {
        SCOPED_TRACE(::testing::Message() << variant.name << " seed " << seed << " (LUMBRA_SOAK_SEED), step " << step);
        int chance = r.Below(20);
        for (const auto& kind : StepKinds) {
            if (chance < kind.Chances) {
                (walk.*kind.Take)();
                break;
            }
            chance -= kind.Chances;
        }
        SCOPED_TRACE(walk.Action);
        walk.Check();
    }
    walk.Summarise(seed, HasFailure());
}

using lumbra_test::CommaLocale;
INSTANTIATE_TEST_SUITE_P(, Soak,
                         ::testing::Values(Variant{"Lumbra", &app::LumbraWindow, false, "C.UTF-8", '.'},
                                           Variant{"Dotrell", &app::DotrellWindow, true, "C.UTF-8", '.'},
                                           Variant{"Lumbra", &app::LumbraWindow, false, CommaLocale, ','},
                                           Variant{"Dotrell", &app::DotrellWindow, true, CommaLocale, ','}),
                         VariantName);

}  // namespace
