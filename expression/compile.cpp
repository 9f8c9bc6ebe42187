// Compile: text -> syntax tree (recursive descent, one function per rule of the grammar in
// expression.h) -> the tree printed back -> constants folded -> postfix code.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "expression/expression.h"
#include "expression/number_text.h"

namespace expression {

// The syntax tree. Nodes own their operands; a Name node keeps what it names for printing.
struct SyntaxNode {
    enum class Kind { Number, Variable, Parameter, Constant, Negate, Binary, Call };
    Kind Type;
    Op Code = Op::Constant;  // Binary: Add, Subtract, Multiply, Divide, Power; Call: the function's
    double Number = 0.0;     // Number, Parameter, Constant: the value
    int Index = 0;           // Variable
    // A Number that stands for a held variable (Program::Holding), or was folded from one: as an
    // exponent it stays a general power, as the code that varies with it computes it.
    bool Held = false;
    std::string Text;  // Number as written, or the name
    std::vector<std::unique_ptr<SyntaxNode>> Operands;
};

namespace {

constexpr int kMaxNesting = 200;      // parentheses, unary signs and powers inside one another
constexpr int kMaxIntegerPower = 64;  // |n| up to which a^n is repeated multiplication

struct Function {
    std::string_view Name;
    int Arity;
    Op Code;  // Power for pow
};

constexpr std::array<Function, 11> kFunctions = {{
    {"exp", 1, Op::Exp},
    {"log", 1, Op::Log},
    {"sqrt", 1, Op::Sqrt},
    {"sin", 1, Op::Sin},
    {"cos", 1, Op::Cos},
    {"tan", 1, Op::Tan},
    {"tanh", 1, Op::Tanh},
    {"abs", 1, Op::Abs},
    {"min", 2, Op::Min},
    {"max", 2, Op::Max},
    {"pow", 2, Op::Power},
}};

struct NamedConstant {
    std::string_view Name;
    double Value;
};
constexpr std::array<NamedConstant, 2> kConstants = {{
    {"pi", 3.14159265358979323846},
    {"e", 2.71828182845904523536},
}};

const Function* FindFunction(std::string_view name) {
    for (const Function& f : kFunctions)
        if (f.Name == name)
            return &f;
    return nullptr;
}

const NamedConstant* FindConstant(std::string_view name) {
    for (const NamedConstant& c : kConstants)
        if (c.Name == name)
            return &c;
    return nullptr;
}

// "a", "a and b", "a, b and c".
template <class Names>
std::string JoinNames(const Names& names) {
    std::string out;
    std::size_t i = 0;
    for (const auto& n : names) {
        if (i > 0)
            out += i + 1 == std::size(names) ? " and " : ", ";
        out += n;
        ++i;
    }
    return out;
}

using Node = SyntaxNode;
using NodePtr = std::unique_ptr<Node>;

class Parser {
public:
    Parser(std::string_view text, std::string_view name, std::span<const std::string_view> variables,
           const Parameters& parameters)
        : text_(text), name_(name), variables_(variables), parameters_(parameters) {}

    NodePtr ParseAll() {
        NodePtr root = ParseExpression();
        SkipBlanks();
        if (pos_ < text_.size())
            Fail(pos_, "an operator or the end of the expression expected");
        return root;
    }

private:
    [[noreturn]] void Fail(std::size_t at, const std::string& what) const {
        // Everything before the place is made of the grammar's characters, all ASCII, so a byte is
        // a column. The caret line repeats the text's tabs so that the caret stands under the place
        // whatever the terminal's tab stops.
        const int column = static_cast<int>(at) + 1;
        std::string caret;
        for (std::size_t i = 0; i < at; ++i)
            caret += text_[i] == '\t' ? '\t' : ' ';
        throw ExpressionError(std::string(name_) + ": at column " + std::to_string(column) + ": " + what + "\n  " +
                                  std::string(text_) + "\n  " + caret + "^",
                              column);
    }

    void SkipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
    }
    // The next character after blanks, or '\0' at the end.
    char Peek() {
        SkipBlanks();
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }

    void Enter(std::size_t at) {
        if (++nesting_ > kMaxNesting)
            Fail(at, "the expression nests more than " + std::to_string(kMaxNesting) + " levels deep");
    }

    static NodePtr Binary(Op code, NodePtr a, NodePtr b) {
        auto n = std::make_unique<Node>();
        n->Type = Node::Kind::Binary;
        n->Code = code;
        n->Operands.push_back(std::move(a));
        n->Operands.push_back(std::move(b));
        return n;
    }

    NodePtr ParseExpression() {
        NodePtr left = ParseTerm();
        for (char c = Peek(); c == '+' || c == '-'; c = Peek()) {
            ++pos_;
            left = Binary(c == '+' ? Op::Add : Op::Subtract, std::move(left), ParseTerm());
        }
        return left;
    }

    NodePtr ParseTerm() {
        NodePtr left = ParseUnary();
        for (char c = Peek(); c == '*' || c == '/'; c = Peek()) {
            ++pos_;
            left = Binary(c == '*' ? Op::Multiply : Op::Divide, std::move(left), ParseUnary());
        }
        return left;
    }

    NodePtr ParseUnary() {
        const char c = Peek();
        if (c != '-' && c != '+')
            return ParsePower();
        Enter(pos_);
        ++pos_;
        NodePtr operand = ParseUnary();
        --nesting_;
        if (c == '+')
            return operand;
        auto n = std::make_unique<Node>();
        n->Type = Node::Kind::Negate;
        n->Operands.push_back(std::move(operand));
        return n;
    }

    NodePtr ParsePower() {
        NodePtr base = ParsePrimary();
        if (Peek() != '^')
            return base;
        Enter(pos_);
        ++pos_;
        NodePtr exponent = ParseUnary();
        --nesting_;
        return Binary(Op::Power, std::move(base), std::move(exponent));
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

    NodePtr ParsePrimary() {
        const char c = Peek();
        const std::size_t start = pos_;
        if (IsDigit(c) || (c == '.' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1])))
            return ParseNumber();
        if (IsNameStart(c))
            return ParseName();
        if (c == '(') {
            Enter(start);
            ++pos_;
            NodePtr inner = ParseExpression();
            if (Peek() != ')')
                Fail(pos_, "an operator or ')' expected");
            ++pos_;
            --nesting_;
            return inner;
        }
        Fail(start, "a number, a name or '(' expected");
    }

    NodePtr ParseNumber() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && IsDigit(text_[pos_]))
            ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            while (pos_ < text_.size() && IsDigit(text_[pos_]))
                ++pos_;
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
                ++pos_;
            if (pos_ >= text_.size() || !IsDigit(text_[pos_]))
                Fail(pos_, "the digits of the exponent expected");
            while (pos_ < text_.size() && IsDigit(text_[pos_]))
                ++pos_;
        }
        auto n = std::make_unique<Node>();
        n->Type = Node::Kind::Number;
        n->Text = std::string(text_.substr(start, pos_ - start));
        const auto value = expression::ParseNumber(n->Text);
        if (!value)
            Fail(start, "the number " + n->Text + " is out of range");
        n->Number = *value;
        return n;
    }

    NodePtr ParseName() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && (IsNameStart(text_[pos_]) || IsDigit(text_[pos_])))
            ++pos_;
        const std::string_view name = text_.substr(start, pos_ - start);
        auto n = std::make_unique<Node>();
        n->Text = std::string(name);
        if (const Function* f = FindFunction(name)) {
            if (Peek() != '(')
                Fail(pos_, "'(' expected after " + n->Text);
            Enter(pos_);
            ++pos_;
            n->Type = Node::Kind::Call;
            n->Code = f->Code;
            for (;;) {
                n->Operands.push_back(ParseExpression());
                const char next = Peek();
                if (next == ')')
                    break;
                if (next != ',')
                    Fail(pos_, "an operator, ',' or ')' expected");
                ++pos_;
            }
            ++pos_;
            --nesting_;
            const int given = static_cast<int>(n->Operands.size());
            if (given != f->Arity)
                Fail(start, n->Text + " takes " + std::to_string(f->Arity) +
                                (f->Arity == 1 ? " argument, not " : " arguments, not ") + std::to_string(given));
            return n;
        }
        for (std::size_t i = 0; i < variables_.size(); ++i)
            if (variables_[i] == name) {
                n->Type = Node::Kind::Variable;
                n->Index = static_cast<int>(i);
                return n;
            }
        if (const auto p = parameters_.find(name); p != parameters_.end()) {
            n->Type = Node::Kind::Parameter;
            n->Number = p->second;
            return n;
        }
        if (const NamedConstant* c = FindConstant(name)) {
            n->Type = Node::Kind::Constant;
            n->Number = c->Value;
            return n;
        }
        Fail(start, "unknown name '" + n->Text + "'; " + AllowedNames());
    }

    // What may be named here: "k may use the variables x and u, the parameter sigma, the constants
    // pi and e, and the functions exp, ... and pow".
    std::string AllowedNames() const {
        std::string out;
        if (!variables_.empty())
            out += (variables_.size() == 1 ? "the variable " : "the variables ") + JoinNames(variables_) + ", ";
        if (!parameters_.empty()) {
            std::vector<std::string> names;
            for (const auto& [n, v] : parameters_)
                names.push_back(n);
            out += (names.size() == 1 ? "the parameter " : "the parameters ") + JoinNames(names) + ", ";
        }
        std::vector<std::string_view> constants, functions;
        for (const NamedConstant& c : kConstants)
            constants.push_back(c.Name);
        for (const Function& f : kFunctions)
            functions.push_back(f.Name);
        return std::string(name_) + " may use " + out + "the constants " + JoinNames(constants) +
               ", and the functions " + JoinNames(functions);
    }

    std::string_view text_;
    std::string_view name_;
    std::span<const std::string_view> variables_;
    const Parameters& parameters_;
    std::size_t pos_ = 0;
    int nesting_ = 0;
};

// Printing: each node's precedence, lowest first. A Number, name or call is a primary.
int Precedence(const Node& n) {
    if (n.Type == Node::Kind::Negate)
        return 3;
    if (n.Type != Node::Kind::Binary)
        return 5;
    switch (n.Code) {
    case Op::Add:
    case Op::Subtract:
        return 1;
    case Op::Multiply:
    case Op::Divide:
        return 2;
    default:
        return 4;  // Power
    }
}

std::string Print(const Node& n);

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "(" + std::string&& at -O3.
std::string Wrapped(const Node& n, bool parentheses) {
    if (!parentheses)
        return Print(n);
    std::string out(1, '(');
    out += Print(n);
    out += ')';
    return out;
}

std::string Print(const Node& n) {
    switch (n.Type) {
    case Node::Kind::Number:
        return NumberText(n.Number);
    case Node::Kind::Variable:
    case Node::Kind::Parameter:
    case Node::Kind::Constant:
        return n.Text;
    case Node::Kind::Negate:
        // -u^2 needs none: the power binds tighter; -(a*b) and -(-a) keep theirs.
        return std::string(1, '-').append(Wrapped(*n.Operands[0], Precedence(*n.Operands[0]) <= 3));
    case Node::Kind::Call: {
        std::string out = n.Text + "(";
        for (std::size_t i = 0; i < n.Operands.size(); ++i)
            out.append(i > 0 ? ", " : "").append(Print(*n.Operands[i]));
        return out + ")";
    }
    case Node::Kind::Binary:
        break;
    }
    const Node& a = *n.Operands[0];
    const Node& b = *n.Operands[1];
    const int p = Precedence(n);
    if (n.Code == Op::Power)  // right-associative: (a^b)^c and (-a)^b keep their parentheses
        return Wrapped(a, Precedence(a) <= 4) + "^" + Wrapped(b, Precedence(b) < 4);
    // Left-associative: the left operand needs parentheses only when it binds more loosely, the
    // right one also when it binds as tightly (a - (b - c), a/(b*c)); a sign on the right is
    // wrapped for the reader (a*(-b)).
    const std::string op = n.Code == Op::Add        ? " + "
                           : n.Code == Op::Subtract ? " - "
                           : n.Code == Op::Multiply ? "*"
                                                    : "/";
    return Wrapped(a, Precedence(a) < p) + op + Wrapped(b, Precedence(b) <= p || Precedence(b) == 3);
}

// An operation on known operands, as the program performs it on doubles.
double Apply(Op code, double a, double b) {
    switch (code) {
    case Op::Add:
        return a + b;
    case Op::Subtract:
        return a - b;
    case Op::Multiply:
        return a * b;
    case Op::Divide:
        return a / b;
    case Op::Power:
        return Pow(a, b);
    case Op::Exp:
        return Exp(a);
    case Op::Log:
        return Log(a);
    case Op::Sqrt:
        return Sqrt(a);
    case Op::Sin:
        return Sin(a);
    case Op::Cos:
        return Cos(a);
    case Op::Tan:
        return Tan(a);
    case Op::Tanh:
        return Tanh(a);
    case Op::Abs:
        return Abs(a);
    case Op::Min:
        return Min(a, b);
    case Op::Max:
        return Max(a, b);
    default:
        return a;
    }
}

// Whether a constant exponent is an integer the program raises to by multiplication.
std::optional<int> SmallInteger(double c) {
    if (c == std::trunc(c) && std::fabs(c) <= kMaxIntegerPower)
        return static_cast<int>(c);
    return std::nullopt;
}

// A power of known operands as the program computes it: by multiplication for a small integer,
// the square root for 1/2.
double FoldedPower(double a, double c) {
    if (const auto n = SmallInteger(c))
        return IntegerPower(a, *n);
    if (c == 0.5)
        return HalfPower(a);
    return Pow(a, c);
}

// Folding, in place once the tree is printed: a node whose operands are all numbers becomes the
// number the program would compute, by the same double operations, so folding never changes a
// value. Parameters and the named constants are numbers from here on.
void FoldConstants(Node& n) {
    for (NodePtr& operand : n.Operands)
        FoldConstants(*operand);
    const auto known = [&n] {
        return std::all_of(n.Operands.begin(), n.Operands.end(),
                           [](const NodePtr& o) { return o->Type == Node::Kind::Number; });
    };
    switch (n.Type) {
    case Node::Kind::Number:
    case Node::Kind::Variable:
        return;
    case Node::Kind::Parameter:
    case Node::Kind::Constant:
        break;
    case Node::Kind::Negate:
        if (!known())
            return;
        n.Number = -n.Operands[0]->Number;
        break;
    case Node::Kind::Binary:
    case Node::Kind::Call:
        if (!known())
            return;
        {
            const double a = n.Operands[0]->Number;
            const double b = n.Operands.size() > 1 ? n.Operands[1]->Number : 0.0;
            const bool heldExponent = n.Code == Op::Power && n.Operands[1]->Held;
            n.Number = n.Code == Op::Power && !heldExponent ? FoldedPower(a, b) : Apply(n.Code, a, b);
        }
        break;
    }
    n.Held = std::any_of(n.Operands.begin(), n.Operands.end(), [](const NodePtr& o) { return o->Held; });
    n.Type = Node::Kind::Number;
    n.Operands.clear();
}

// The postfix code of a folded tree, with the stack's greatest depth.
class Emitter {
public:
    explicit Emitter(std::size_t variableCount) : uses_(variableCount, false) {}

    void Emit(const Node& n) {
        switch (n.Type) {
        case Node::Kind::Number:
            Push({Op::Constant, 0, n.Number});
            return;
        case Node::Kind::Variable:
            uses_[static_cast<std::size_t>(n.Index)] = true;
            Push({Op::Variable, n.Index, 0.0});
            return;
        case Node::Kind::Negate:
            Emit(*n.Operands[0]);
            Replace({Op::Negate, 0, 0.0});
            return;
        case Node::Kind::Parameter:
        case Node::Kind::Constant:  // folded into numbers
        case Node::Kind::Binary:
        case Node::Kind::Call:
            break;
        }
        if (n.Operands.size() == 1) {
            Emit(*n.Operands[0]);
            Replace({n.Code, 0, 0.0});
            return;
        }
        const Node& a = *n.Operands[0];
        const Node& b = *n.Operands[1];
        // A held exponent stays on the stack: the general power, not the constant one's multiplication
        // or square root, so that holding a variable does not change a value.
        const bool heldExponent = n.Code == Op::Power && b.Held;
        if (b.Type == Node::Kind::Number && n.Code != Op::Min && n.Code != Op::Max && !heldExponent) {
            Emit(a);
            EmitWithConstantRight(n.Code, b.Number);
            return;
        }
        if (a.Type == Node::Kind::Number && n.Code != Op::Power && n.Code != Op::Min && n.Code != Op::Max) {
            Emit(b);
            EmitWithConstantLeft(n.Code, a.Number);
            return;
        }
        Emit(a);
        Emit(b);
        Pop({n.Code, 0, 0.0});
    }

    std::vector<Instruction> TakeCode() { return std::move(code_); }
    std::size_t MaxDepth() const { return maxDepth_; }
    std::vector<bool> Uses() const { return uses_; }

private:
    void Push(Instruction in) {
        code_.push_back(in);
        maxDepth_ = std::max(maxDepth_, ++depth_);
    }
    void Replace(Instruction in) { code_.push_back(in); }  // the top entry by a new one
    void Pop(Instruction in) {
        code_.push_back(in);
        --depth_;
    }

    // a - c is compiled as a + (-c): the same double, as IEEE subtraction is addition of the negation.
    void EmitWithConstantRight(Op code, double c) {
        switch (code) {
        case Op::Add:
            Replace({Op::AddConstant, 0, c});
            return;
        case Op::Subtract:
            Replace({Op::AddConstant, 0, -c});
            return;
        case Op::Multiply:
            Replace({Op::MultiplyConstant, 0, c});
            return;
        case Op::Divide:
            Replace({Op::DivideByConstant, 0, c});
            return;
        default:  // Power
            if (const auto n = SmallInteger(c)) {
                if (*n == 2)
                    Replace({Op::Square, 0, 0.0});
                else if (*n != 1)  // a^1 is a
                    Replace({Op::IntegerPower, *n, 0.0});
                return;
            }
            if (c == 0.5) {
                Replace({Op::HalfPower, 0, 0.0});
                return;
            }
            Replace({Op::RealPower, 0, c});
            return;
        }
    }

    // Addition and multiplication commute in floating point too, so c + a is a + c.
    void EmitWithConstantLeft(Op code, double c) {
        switch (code) {
        case Op::Add:
            Replace({Op::AddConstant, 0, c});
            return;
        case Op::Subtract:
            Replace({Op::SubtractFromConstant, 0, c});
            return;
        case Op::Multiply:
            Replace({Op::MultiplyConstant, 0, c});
            return;
        default:
            Replace({Op::DivideConstantBy, 0, c});
            return;  // Divide
        }
    }

    std::vector<Instruction> code_;
    std::size_t depth_ = 0;
    std::size_t maxDepth_ = 0;
    std::vector<bool> uses_;
};

// A parameter may not hide a variable, a constant or a function: the expression would silently
// mean something else than it reads.
void CheckParameterNames(std::string_view name, std::span<const std::string_view> variables,
                         const Parameters& parameters) {
    for (const auto& [p, value] : parameters) {
        const char* taken = nullptr;
        if (std::find(variables.begin(), variables.end(), p) != variables.end())
            taken = "a variable";
        else if (FindConstant(p))
            taken = "a constant";
        else if (FindFunction(p))
            taken = "a function";
        if (taken)
            throw ExpressionError(std::string(name) + ": a parameter may not be called " + p + ", the name of " + taken,
                                  0);
    }
}

}  // namespace

Program Compile(std::string_view text, std::string_view name, std::span<const std::string_view> variables,
                const Parameters& parameters) {
    CheckParameterNames(name, variables, parameters);
    NodePtr root = Parser(text, name, variables, parameters).ParseAll();

    Program program;
    program.name_ = std::string(name);
    program.text_ = std::string(text);
    program.variables_.assign(variables.begin(), variables.end());
    program.printed_ = Print(*root);

    FoldConstants(*root);
    Emitter emitter(variables.size());
    emitter.Emit(*root);
    program.code_ = emitter.TakeCode();
    program.depth_ = emitter.MaxDepth();
    program.uses_ = emitter.Uses();
    program.tree_ = std::move(root);
    return program;
}

namespace {

// A copy of the folded tree with the variable replaced by its value.
NodePtr Holding(const Node& n, int variable, double value) {
    auto copy = std::make_unique<Node>();
    copy->Type = n.Type;
    copy->Code = n.Code;
    copy->Number = n.Number;
    copy->Index = n.Index;
    copy->Held = n.Held;
    if (n.Type == Node::Kind::Variable && n.Index == variable) {
        copy->Type = Node::Kind::Number;
        copy->Number = value;
        copy->Held = true;
    }
    for (const NodePtr& o : n.Operands)
        copy->Operands.push_back(Holding(*o, variable, value));
    return copy;
}

}  // namespace

Program Program::Holding(std::size_t variable, double value) const {
    if (variable >= variables_.size())
        throw std::invalid_argument(name_ + ": no variable " + std::to_string(variable) + " to hold");
    NodePtr root = expression::Holding(*tree_, static_cast<int>(variable), value);
    FoldConstants(*root);
    Emitter emitter(variables_.size());
    emitter.Emit(*root);
    Program held = *this;
    held.code_ = emitter.TakeCode();
    held.depth_ = emitter.MaxDepth();
    held.uses_ = emitter.Uses();
    held.tree_ = std::move(root);
    return held;
}

}  // namespace expression
