#pragma once
// The user's formulas: k(x, u), the source f(x, t, u), the start u0(x), boundary data g(t) and an
// exact solution u(x, t), each given as text and evaluated millions of times in a run.
//
//   text --Compile--> tokens --> syntax tree --> constants folded --> Program (postfix code)
//   Program::Evaluate<T>(variables) runs the code over a number type T:
//     double                plain values;
//     Dual<double>          value and exact derivative in one variable (dk/du, df/du for Newton);
//     Dual<Dual<double>>    value, first and second derivative (the manufactured source's
//                           u_xx from an exact solution), see dual.h.
//
// Why our own small compiler rather than a library: the scheme's Jacobian and the manufactured
// source need exact derivatives of the user's expressions. muparser (Expat licence, in Debian)
// offers only a numerical difference quotient; exprtk is not packaged in Debian bookworm; GiNaC
// (GPL-2+) and libmatheval (GPL-3) would bind the MIT package to the GPL. A program over a number
// type gives the derivatives exactly through dual numbers, costs a few nanoseconds an operation,
// and is plain C++ that builds for WebAssembly as it stands.
//
// The grammar (blanks and tabs between tokens are ignored):
//   expression := term (('+' | '-') term)*
//   term       := unary (('*' | '/') unary)*
//   unary      := ('-' | '+') unary | power
//   power      := primary ('^' unary)?          right-associative: 2^3^2 = 2^9;
//                                               tighter than unary minus: -u^2 = -(u^2)
//   primary    := number | name | function '(' expression (',' expression)* ')'
//               | '(' expression ')'
//   number     := digits ['.' [digits]] | '.' digits, then optionally [eE] ['+' | '-'] digits
//                 (the decimal point is always '.', whatever the locale)
//   names      := the caller's variables, the caller's parameters, the constants pi and e
//   functions  := exp log sqrt sin cos tan tanh abs (one argument), min max pow (two)
//
// Parameters (sigma = 2, ...) are constants of the compiled program: they are folded with the
// rest, so u^sigma at sigma = 2 is one multiplication. A constant integer power n (|n| <= 64) is
// computed by repeated multiplication, a^(1/2) (or a^0.5) as the correctly rounded square root
// (sqrt(a), except that -0 and -inf give +0 and +inf as pow does; C's pow(a, 0.5) may be one unit
// in the last place off), any other constant power by pow, a varying exponent by the general rule
// (dual.h).
//
// Non-finite values are not faults here: log(0), 1/0, sqrt(-1) evaluate to an infinity or NaN as
// in C, and the caller tests the result (IsFinite in dual.h) and reports where it happened.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expression/dual.h"
#include "platform/rtl/exception.h"

namespace expression {

// A text that is not an expression, a name that is not allowed, a parameter whose name is taken.
// The message names the expression ("k: ..."); for an error at a place in the text it reads
//   k: at column 5: a number, a name or '(' expected
//     1+u^
//         ^
// (the text and a caret under the place, both indented by two blanks). Column() is the 1-based
// column, counted in characters, or 0 for an error that has no place in the text.
class ExpressionError : public rtl::Exception {
public:
    ExpressionError(std::string message, int column) : Exception(std::move(message)), column_(column) {}
    int Column() const { return column_; }

private:
    int column_;
};

// Named values the expressions may use, e.g. {"sigma", 2.0}.
using Parameters = std::map<std::string, double, std::less<>>;

// One step of the postfix code. Binary operations take the top two entries of the stack (a below
// b) and leave one; the ...Constant forms take their constant operand from Number.
enum class Op : std::uint8_t {
    Constant,  // push Number
    Variable,  // push variables[Index]
    Add,
    Subtract,
    Multiply,
    Divide,
    Power,                 // a^b, both on the stack
    AddConstant,           // a + Number (a - c is compiled as a + (-c), which is the same double)
    SubtractFromConstant,  // Number - a
    MultiplyConstant,      // a * Number
    DivideByConstant,      // a / Number
    DivideConstantBy,      // Number / a
    Negate,
    Square,        // a * a
    IntegerPower,  // a^Index by repeated multiplication
    RealPower,     // a^Number, Number not an integer nor 1/2
    HalfPower,     // a^(1/2): the square root, with pow's values at -0 and -inf (dual.h)
    Exp,
    Log,
    Sqrt,
    Sin,
    Cos,
    Tan,
    Tanh,
    Abs,
    Min,
    Max,
};

struct SyntaxNode;  // compile.cpp

struct Instruction {
    Op Code;
    std::int32_t Index;  // the variable, or the integer exponent
    double Number;       // the constant operand
};

// A compiled expression. It is immutable once compiled: one Program may be evaluated from several
// threads at once, and copied freely.
class Program {
public:
    // The expression's name ("k"), its text as given, the variables in the order Evaluate takes
    // their values.
    const std::string& Name() const { return name_; }
    const std::string& Text() const { return text_; }
    const std::vector<std::string>& Variables() const { return variables_; }
    // The expression written back with the fewest parentheses that keep its meaning, parameters
    // and constants by name, numbers in their shortest exact form: compiled again with the same
    // parameters it gives the same program. "1 + u^2*x", "(a - b)/(c*d)", "-u^2", "2^3^2".
    const std::string& Print() const { return printed_; }
    // Whether the value depends on the variable at all, once constants are folded (x*0 still
    // depends on x: nothing is simplified away that the value could show).
    bool Uses(std::size_t variable) const { return variable < uses_.size() && uses_[variable]; }
    // The postfix code, for tests and the curious.
    const std::vector<Instruction>& Code() const { return code_; }

    // The same expression with one variable held at a value, every part that depends on nothing
    // else folded: for a solver's layer, t^(-1/4) or exp(-t) computed once rather than at every
    // node. It takes the same variables as before (the held one's value is ignored; Uses says
    // false for it) and its plain value (Value, Evaluate<double>) is the very double this program
    // gives at that value: each fold is the operation the code would perform, and a power whose
    // exponent is the held variable stays a general pow. Over dual numbers the derivatives along
    // the other variables may differ from this program's in the last bit (a/b with b held is a
    // division by a constant, not the quotient rule with b' = 0).
    Program Holding(std::size_t variable, double value) const;

    // The value at the given values of the variables (as many as Variables() names).
    template <class T>
    T Evaluate(std::span<const T> variables) const {
        CheckCount(variables.size());
        return Run<T>([variables](std::size_t i) -> const T& { return variables[i]; });
    }
    double Value(std::span<const double> variables) const { return Evaluate<double>(variables); }
    // The value and the exact derivative with respect to one variable.
    Dual<double> ValueAndDerivative(std::span<const double> variables, std::size_t variable) const {
        CheckCount(variables.size());
        return Run<Dual<double>>(
            [variables, variable](std::size_t i) { return Dual<double>(variables[i], i == variable ? 1.0 : 0.0); });
    }

    // The value and the exact first and second derivatives with respect to one variable (an exact
    // solution's u, u_x and u_xx), through duals over duals.
    struct SecondOrder {
        double Value, First, Second;
    };
    SecondOrder ValueAndTwoDerivatives(std::span<const double> variables, std::size_t variable) const {
        CheckCount(variables.size());
        using D2 = Dual<Dual<double>>;
        const D2 r = Run<D2>([variables, variable](std::size_t i) {
            return i == variable ? D2({variables[i], 1.0}, {1.0, 0.0}) : D2(variables[i]);
        });
        return {r.Value.Value, r.Value.Derivative, r.Derivative.Derivative};
    }

private:
    friend Program Compile(std::string_view, std::string_view, std::span<const std::string_view>, const Parameters&);

    static constexpr std::size_t kInlineDepth = 16;

    void CheckCount(std::size_t count) const {
        if (count != variables_.size())
            throw std::invalid_argument(name_ + ": " + std::to_string(variables_.size()) + " values needed, " +
                                        std::to_string(count) + " given");
    }

    template <class T, class Load>
    T Run(Load&& load) const {
        if (depth_ <= kInlineDepth) {
            T stack[kInlineDepth];
            return RunOn<T>(stack, load);
        }
        std::vector<T> stack(depth_);
        return RunOn<T>(stack.data(), load);
    }

    template <class T, class Load>
    T RunOn(T* stack, Load& load) const;

    std::string name_;
    std::string text_;
    std::vector<std::string> variables_;
    std::string printed_;
    std::vector<bool> uses_;
    std::vector<Instruction> code_;
    std::size_t depth_ = 0;  // the most entries the stack holds at once
    std::shared_ptr<const SyntaxNode> tree_;  // the folded syntax tree the code was emitted from
};

// Compiles the text of the expression called name (used in messages) over the given variables,
// with the parameters' values folded in. Throws ExpressionError.
Program Compile(std::string_view text, std::string_view name, std::span<const std::string_view> variables,
                const Parameters& parameters = {});

template <class T, class Load>
T Program::RunOn(T* stack, Load& load) const {
    T* top = stack - 1;  // the top entry; the stack starts empty
    for (const Instruction& in : code_) {
        switch (in.Code) {
        case Op::Constant:
            *++top = T(in.Number);
            break;
        case Op::Variable:
            *++top = load(static_cast<std::size_t>(in.Index));
            break;
        case Op::Add:
            top[-1] = top[-1] + top[0];
            --top;
            break;
        case Op::Subtract:
            top[-1] = top[-1] - top[0];
            --top;
            break;
        case Op::Multiply:
            top[-1] = top[-1] * top[0];
            --top;
            break;
        case Op::Divide:
            top[-1] = top[-1] / top[0];
            --top;
            break;
        case Op::Power:
            top[-1] = Pow(top[-1], top[0]);
            --top;
            break;
        case Op::AddConstant:
            *top = *top + in.Number;
            break;
        case Op::SubtractFromConstant:
            *top = in.Number - *top;
            break;
        case Op::MultiplyConstant:
            *top = *top * in.Number;
            break;
        case Op::DivideByConstant:
            *top = *top / in.Number;
            break;
        case Op::DivideConstantBy:
            *top = in.Number / *top;
            break;
        case Op::Negate:
            *top = -*top;
            break;
        case Op::Square:
            *top = *top * *top;
            break;
        case Op::IntegerPower:
            *top = IntegerPower(*top, in.Index);
            break;
        case Op::RealPower:
            *top = Pow(*top, in.Number);
            break;
        case Op::HalfPower:
            *top = HalfPower(*top);
            break;
        case Op::Exp:
            *top = Exp(*top);
            break;
        case Op::Log:
            *top = Log(*top);
            break;
        case Op::Sqrt:
            *top = Sqrt(*top);
            break;
        case Op::Sin:
            *top = Sin(*top);
            break;
        case Op::Cos:
            *top = Cos(*top);
            break;
        case Op::Tan:
            *top = Tan(*top);
            break;
        case Op::Tanh:
            *top = Tanh(*top);
            break;
        case Op::Abs:
            *top = Abs(*top);
            break;
        case Op::Min:
            top[-1] = Min(top[-1], top[0]);
            --top;
            break;
        case Op::Max:
            top[-1] = Max(top[-1], top[0]);
            --top;
            break;
        }
    }
    return *top;
}

}  // namespace expression
