// What the compiler makes of a text: the messages of texts that are not expressions, the text
// printed back, and the code of the cases it makes fast.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "expression/expression.h"
#include "tests/support/expect_throw_msg.h"

using namespace expression;

namespace {

// The position of a name here is its index everywhere below: x is 0 and u is 1, both in the arrays
// given to Value and in the argument of Uses.
constexpr std::array<std::string_view, 2> kXU = {"x", "u"};
const Parameters kSigma = {{"sigma", 2.0}};

// The part of an unknown-name message that depends on what Compile was given. It spells out kXU
// and kSigma, so a change to either must be made here too.
constexpr const char* kNamesOfK =
    "k may use the variables x and u, the parameter sigma, the constants pi and e, and the functions "
    "exp, log, sqrt, sin, cos, tan, tanh, abs, min, max and pow";

struct ErrorCase {
    std::string_view Text;
    // Counted from 1, with a tab as one column. It may lie one past the end: "1+u^" has four
    // characters and its missing operand is reported at column 5.
    int Column;
    std::string Message;  // whole, with the text and the caret line
};

// The caret line is two blanks of indent, then one blank for each character before the column, so
// column 5 gives six blanks. A tab in the text is repeated as a tab in the caret line, which keeps
// the caret under its place at whatever tab width. A wrong number of arguments is reported at the
// function's name, a number out of range at its first digit, and a missing token where it should
// have stood.
const ErrorCase kErrors[] = {
    {"1+u^", 5, "k: at column 5: a number, a name or '(' expected\n  1+u^\n      ^"},
    {"", 1, "k: at column 1: a number, a name or '(' expected\n  \n  ^"},
    {"u * / 2", 5, "k: at column 5: a number, a name or '(' expected\n  u * / 2\n      ^"},
    {"(u + 1", 7, "k: at column 7: an operator or ')' expected\n  (u + 1\n        ^"},
    {"u)", 2, "k: at column 2: an operator or the end of the expression expected\n  u)\n   ^"},
    {"2 3", 3, "k: at column 3: an operator or the end of the expression expected\n  2 3\n    ^"},
    {"2u", 2, "k: at column 2: an operator or the end of the expression expected\n  2u\n   ^"},
    {"u # 2", 3, "k: at column 3: an operator or the end of the expression expected\n  u # 2\n    ^"},
    {"sin u", 5, "k: at column 5: '(' expected after sin\n  sin u\n      ^"},
    {"1 + exp", 8, "k: at column 8: '(' expected after exp\n  1 + exp\n         ^"},
    {"max(u x)", 7, "k: at column 7: an operator, ',' or ')' expected\n  max(u x)\n        ^"},
    {"2*min(u)", 3, "k: at column 3: min takes 2 arguments, not 1\n  2*min(u)\n    ^"},
    {"exp(u, x)", 1, "k: at column 1: exp takes 1 argument, not 2\n  exp(u, x)\n  ^"},
    {"min(, u)", 5, "k: at column 5: a number, a name or '(' expected\n  min(, u)\n      ^"},
    {"1e+ * u", 4, "k: at column 4: the digits of the exponent expected\n  1e+ * u\n     ^"},
    {"1e400*u", 1, "k: at column 1: the number 1e400 is out of range\n  1e400*u\n  ^"},
    {"u . 2", 3, "k: at column 3: an operator or the end of the expression expected\n  u . 2\n    ^"},
    {"\tu +\t", 6, "k: at column 6: a number, a name or '(' expected\n  \tu +\t\n  \t   \t^"},
    {"u*y", 3, std::string("k: at column 3: unknown name 'y'; ") + kNamesOfK + "\n  u*y\n    ^"},
    {"sinh(u)", 1, std::string("k: at column 1: unknown name 'sinh'; ") + kNamesOfK + "\n  sinh(u)\n  ^"},
    {"t*u", 1, std::string("k: at column 1: unknown name 't'; ") + kNamesOfK + "\n  t*u\n  ^"},
    {"Pi*u", 1, std::string("k: at column 1: unknown name 'Pi'; ") + kNamesOfK + "\n  Pi*u\n  ^"},
};

// GoogleTest finds this overload by argument-dependent lookup when it names a failing case.
// PrintToString quotes and escapes the text, so the empty one and the one with tabs stay readable.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.Text)); }

class ParseError : public ::testing::TestWithParam<ErrorCase> {};

// The same text is compiled three times: the message is checked with the error expected as
// ExpressionError and then as rtl::Exception, and the last pass catches the error itself to read
// its Column.
TEST_P(ParseError, NamesTheColumnAndWhatWasExpected) {
    const ErrorCase& c = GetParam();
    EXPECT_THROW_MSG(Compile(c.Text, "k", kXU, kSigma), ExpressionError, c.Message);
    EXPECT_THROW_MSG(Compile(c.Text, "k", kXU, kSigma), rtl::Exception, c.Message);
    try {
        Compile(c.Text, "k", kXU, kSigma);
    } catch (const ExpressionError& e) {
        EXPECT_EQ(e.Column(), c.Column);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseError, ::testing::ValuesIn(kErrors));

// The wording follows the number of names: one variable gives "the variable t", several are joined
// by commas with "and" before the last, and without parameters their clause is left out.
TEST(ParseNames, TheListOfAllowedNamesIsTheExpressionsOwn) {
    constexpr std::array<std::string_view, 1> t = {"t"};
    EXPECT_THROW_MSG(Compile("sin(x)", "left", t), ExpressionError,
                     "left: at column 5: unknown name 'x'; left may use the variable t, the constants pi and e, and "
                     "the functions exp, log, sqrt, sin, cos, tan, tanh, abs, min, max and pow\n  sin(x)\n      ^");
    constexpr std::array<std::string_view, 3> xtu = {"x", "t", "u"};
    EXPECT_THROW_MSG(Compile("u*(1 - u)*r", "source", xtu, {{"alpha", 1.0}, {"beta", 2.0}, {"gamma", 3.0}}),
                     ExpressionError,
                     "source: at column 11: unknown name 'r'; source may use the variables x, t and u, the parameters "
                     "alpha, beta and gamma, the constants pi and e, and the functions exp, log, sqrt, sin, cos, tan, "
                     "tanh, abs, min, max and pow\n  u*(1 - u)*r\n            ^");
}

// The text "u" is valid and uses none of these parameters, so the name alone causes the error. The
// message therefore has no column and no caret line.
TEST(ParseNames, AParameterMayNotHideAnotherName) {
    EXPECT_THROW_MSG(Compile("u", "k", kXU, {{"x", 1.0}}), ExpressionError,
                     "k: a parameter may not be called x, the name of a variable");
    EXPECT_THROW_MSG(Compile("u", "k", kXU, {{"e", 0.3}}), ExpressionError,
                     "k: a parameter may not be called e, the name of a constant");
    EXPECT_THROW_MSG(Compile("u", "k", kXU, {{"exp", 1.0}}), ExpressionError,
                     "k: a parameter may not be called exp, the name of a function");
}

TEST(ParseNesting, DeepNestingIsAnErrorNotACrash) {
    const std::string deepest = std::string(200, '(') + "u" + std::string(200, ')');
    EXPECT_EQ(Compile(deepest, "k", kXU).Value(std::array{0.0, 2.5}), 2.5);
    // The 201st parenthesis, sign or power is one too many.
    std::string powers;
    // Each level takes two characters here, so the 201st '^' stands at column 2 * 201 = 402.
    for (int i = 0; i < 300; ++i)
        powers += "u^";
    // The column is that of the first level beyond 200. In the last text four characters precede
    // the signs, which puts the 201st at 4 + 201 = 205.
    const std::pair<std::string, int> tooDeep[] = {
        {std::string(201, '(') + "u" + std::string(201, ')'), 201},
        {std::string(100000, '-') + "u", 201},
        {powers + "u", 402},
        {"1 + " + std::string(300, '-') + "u", 205},
    };
    for (const auto& [text, column] : tooDeep) {
        try {
            Compile(text, "k", kXU);
            ADD_FAILURE() << "no error";
        } catch (const ExpressionError& e) {
            // Only the first line is compared, as the lines after it repeat the text, up to 100001
            // characters long.
            EXPECT_EQ(e.Message().substr(0, e.Message().find('\n')),
                      "k: at column " + std::to_string(column) + ": the expression nests more than 200 levels deep");
        }
    }
}

struct PrintCase {
    std::string_view Text, Printed;
};

// Parentheses stay where dropping them would regroup the operations: x + (u + 1) is not x + u + 1
// in floating point, and -(x*u) differs in form from -x*u, which negates x first. Numbers come
// back in their shortest form (0.50e1 as 5), while sigma and pi keep their names although their
// values are known.
const PrintCase kPrinted[] = {
    {"1+u^2*x", "1 + u^2*x"},
    {"(x-u)/(x*u)", "(x - u)/(x*u)"},
    {"-u^2", "-u^2"},
    {"(-u)^2", "(-u)^2"},
    {"-(u^2)", "-u^2"},
    {"2^3^2", "2^3^2"},
    {"(2^3)^2", "(2^3)^2"},
    {"2^(3^2)", "2^3^2"},
    {"x-(u-1)", "x - (u - 1)"},
    {"x+(u+1)", "x + (u + 1)"},
    {"(x-u)+1", "x - u + 1"},
    {"x/(u/2)", "x/(u/2)"},
    {"(x/u)/2", "x/u/2"},
    {"x*-u", "x*(-u)"},
    {"-x*u", "-x*u"},
    {"-(x*u)", "-(x*u)"},
    {"--u", "-(-u)"},
    {"+u", "u"},
    {"u^-2", "u^(-2)"},
    {"u^(1/3)", "u^(1/3)"},
    {"min( x ,u )+ pow(u,sigma)", "min(x, u) + pow(u, sigma)"},
    {"sigma*exp(-x^2/2)*pi", "sigma*exp(-x^2/2)*pi"},
    {"0.50e1*u + 1e-3 + 1E+21 + .25", "5*u + 0.001 + 1e+21 + 0.25"},
};

TEST(Print, TheFewestParenthesesThatKeepTheMeaning) {
    // Neither value is exact in binary, so a change of grouping can show in the last bit, which
    // the exact comparison below would catch.
    const std::array<double, 2> at = {0.7, 1.3};
    for (const PrintCase& c : kPrinted) {
        SCOPED_TRACE(std::string(c.Text));
        const Program p = Compile(c.Text, "k", kXU, kSigma);
        EXPECT_EQ(p.Print(), c.Printed);
        EXPECT_EQ(p.Text(), c.Text);
        // Compiled again, the printed text is the same program: same print, same value to the bit.
        const Program again = Compile(p.Print(), "k", kXU, kSigma);
        EXPECT_EQ(again.Print(), p.Print());
        EXPECT_EQ(again.Value(at), p.Value(at));
    }
}

TEST(Code, IntegerPowersAreMultiplicationsAndConstantsAreFolded) {
    // Length counts the instructions. In "2*pi*u" the left product has no variable and folds to
    // one constant, leaving u and one multiplication; "x^u" needs x, u and a general power.
    struct {
        std::string_view Text;
        std::size_t Length;
    } const cases[] = {
        {"u^2", 2},      // u; square
        {"u^sigma", 2},  // the parameter is a constant: the same code
        {"u^1", 1},
        {"u^5", 2},             // u; the integer power
        {"2*pi*u", 2},          // u; times 2 pi
        {"u*2*pi", 3},          // (u*2)*pi: not reassociated, which would change the value
        {"1 + exp(0)*u^2", 4},  // u; square; times 1; plus 1
        {"sigma^2 - 1", 1},
        {"x^u", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Compile(c.Text, "k", kXU, kSigma).Code().size(), c.Length) << c.Text;
    const Program square = Compile("u^2", "k", kXU);
    EXPECT_EQ(square.Code()[1].Code, Op::Square);
    // With sigma = 2 the whole text folds to 2^2 - 1 = 3. Two values are still passed, because
    // their number must match the variables even when none is used.
    EXPECT_EQ(Compile("sigma^2 - 1", "k", kXU, kSigma).Value(std::array{0.0, 0.0}), 3.0);
}

// A product with zero still counts as a use, since 0*x is not 0 when x is infinite or NaN. A text
// folded to a constant, such as pi^2, uses no variable.
TEST(Code, UsesTellsWhichVariablesTheValueDependsOn) {
    const Program k = Compile("u^2 + 0*x", "k", kXU);
    EXPECT_TRUE(k.Uses(0));
    EXPECT_TRUE(k.Uses(1));
    const Program homogeneous = Compile("exp(-u) + sigma", "k", kXU, kSigma);
    EXPECT_FALSE(homogeneous.Uses(0));
    EXPECT_TRUE(homogeneous.Uses(1));
    EXPECT_FALSE(Compile("pi^2", "k", kXU).Uses(1));
}

}  // namespace
