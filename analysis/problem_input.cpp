/*
 * Reads a problem from command-line texts or a JSON file into a ProblemInput, whose unset fields
 * mean "not given". That distinction lets the command line be laid over a file field by field, and
 * defaults come in only when the input becomes a ProblemStatement. Syntax, names and finite
 * numbers are checked while reading, the interval, times and start by a separate check, and the
 * expressions are left as text for CompileProblem. The JSON writers use the keys that the reader
 * accepts, so a written problem can be read back.
 */
#include "analysis/problem_input.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "analysis/run_description.h"
#include "platform/rtl/number_chars.h"

namespace analysis {

namespace {

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Strips spaces and tabs only; a line break stays and makes a number or a name invalid.
std::string Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

// The texts between commas outside any parentheses: "min(a,b),c" is two.
std::vector<std::string_view> TopLevelItems(std::string_view text) {
    std::vector<std::string_view> items;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        // A closing parenthesis without an opening one leaves the depth at 0, so the commas after
        // it still separate: "a),b" is two items.
        if (text[k] == '(')
            ++depth;
        else if (text[k] == ')')
            depth = std::max(depth - 1, 0);
        else if (text[k] == ',' && depth == 0) {
            items.push_back(text.substr(start, k - start));
            start = k + 1;
        }
    }
    items.push_back(text.substr(start));
    return items;
}

bool IsKnownKind(std::string_view kind) { return ParseBoundaryKind(kind).has_value(); }

// A name as the expressions write it: a letter or '_', then letters, digits and '_'.
bool IsName(std::string_view name) {
    // The cast matters: isalpha and isalnum are undefined for a negative char, which a byte above
    // 127 can be.
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// ---- The file ----------------------------------------------------------------------------------------

[[noreturn]] void FileError(std::string_view where, const std::string& what) {
    throw EProblemInput(std::string(where) + ": " + what);
}

// An expression: a string, or a number written as its shortest text.
std::string ExpressionOf(const nlohmann::json& value, std::string_view where, const std::string& key) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number())
        return ShortestText(value.get<double>());
    FileError(where, Quoted(key) + " must be an expression (a text or a number)");
}

double NumberOf(const nlohmann::json& value, std::string_view where, const std::string& key) {
    // The type is tested first, because get<double> on a text would throw the library's own
    // exception instead of this message.
    if (!value.is_number() || !std::isfinite(value.get<double>()))
        FileError(where, Quoted(key) + " must be a finite number");
    return value.get<double>();
}

// {"value": g}, {"flux": q}, {"cooling": [h, u_env]}; null or [] for data an exact solution gives.
BoundaryInput BoundaryOf(const nlohmann::json& value, std::string_view where, const std::string& key) {
    const std::string shape = Quoted(key) +
                              " must be one of {\"value\": g}, {\"flux\": q} or {\"cooling\": [h, u_env]}";
    // The size test also guards begin() below, which needs an element to refer to.
    if (!value.is_object() || value.size() != 1)
        FileError(where, shape);
    // The object's one key and its value, held apart from items()'s proxy, which lives only as
    // long as the expression that makes it.
    const std::string kind = value.begin().key();
    const nlohmann::json& data = value.begin().value();
    if (!IsKnownKind(kind))
        FileError(where, shape + ", not " + Quoted(kind));
    // The number of texts is not checked here but in CompileEnd, which knows whether an exact
    // solution supplies the data.
    BoundaryInput boundary{kind, {}};
    if (data.is_array()) {
        for (const auto& item : data)
            boundary.Texts.push_back(ExpressionOf(item, where, key + "." + kind));
    } else if (!data.is_null()) {
        boundary.Texts.push_back(ExpressionOf(data, where, key + "." + kind));
    }
    return boundary;
}

// The inverse of BoundaryOf. Cooling is written as an array whatever its number of texts, another
// kind as its single text, and no text as null, which reads back as no texts.
nlohmann::ordered_json BoundaryJson(std::string_view kind, const std::vector<std::string>& texts) {
    if (kind == "cooling" || texts.size() > 1)
        return {{kind, texts}};
    return {{kind, texts.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(texts[0])}};
}

}  // namespace

BoundaryInput ParseBoundary(std::string_view option, std::string_view text) {
    // Only the first colon separates; any later one belongs to the expression. Without a colon the
    // substr below takes the whole text as the kind.
    const std::size_t colon = text.find(':');
    const std::string kind = Trimmed(text.substr(0, colon));
    if (!IsKnownKind(kind))
        throw EProblemText(std::string(option) + " needs value:EXPR, flux:EXPR or cooling:H,UENV, not " + Quoted(text));
    BoundaryInput boundary{kind, {}};
    // A kind alone leaves Texts empty, which is enough where an exact solution gives the data.
    if (colon == std::string_view::npos)
        return boundary;
    const std::string_view data = text.substr(colon + 1);
    // Only cooling is split at commas: "cooling:max(1,t),20" gives "max(1,t)" and "20". For value
    // and flux the rest is one expression, commas included.
    if (kind == "cooling") {
        for (std::string_view item : TopLevelItems(data))
            boundary.Texts.emplace_back(item);
    } else {
        boundary.Texts.emplace_back(data);
    }
    return boundary;
}

double ParseFinite(std::string_view option, std::string_view text) {
    const std::string item = Trimmed(text);
    double value = 0.0;
    const auto [end, error] = rtl::CharsToDouble(item.data(), item.data() + item.size(), value);
    // The conversion has to use up the whole item: "1.5x" stops at the x and is refused.
    // Infinities and NaN are refused even when they convert.
    if (item.empty() || error != std::errc() || end != item.data() + item.size() || !std::isfinite(value))
        throw EProblemText(std::string(option) + " needs a finite number, not " + Quoted(text));
    return value;
}

void ParseInterval(std::string_view text, ProblemInput& input) {
    const std::size_t comma = text.find(',');
    // Exactly one comma is allowed. The order a < b is not tested here; CheckProblemInput does
    // that once the defaults are known.
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos)
        throw EProblemText("--interval needs two numbers a,b with a < b, not " + Quoted(text));
    input.A = ParseFinite("--interval", text.substr(0, comma));
    input.B = ParseFinite("--interval", text.substr(comma + 1));
}

void ParsePoints(std::string_view text, ProblemInput& input) {
    std::vector<double> points;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        // An empty item fails in ParseFinite, so "0.2,,0.8", a trailing comma and an empty text
        // are all refused.
        points.push_back(ParseFinite("--points", text.substr(from, comma == std::string_view::npos ? text.npos : comma - from)));
        if (comma == std::string_view::npos)
            break;
        from = comma + 1;
    }
    // Stored only after each item has converted, so a bad list leaves the earlier points in place.
    input.Points = std::move(points);
}

void ParseSettings(std::string_view text, ProblemInput& input) {
    for (std::string_view item : TopLevelItems(text)) {
        // The first '=' separates, so "a=b=1" has the value "b=1", which ParseFinite refuses.
        const std::size_t equals = item.find('=');
        // Without '=' the position is npos, and min turns it into the item's length; the next test
        // then raises the error.
        const std::string name = Trimmed(item.substr(0, std::min(equals, item.size())));
        if (equals == std::string_view::npos || !IsName(name))
            throw EProblemText("--set needs name=value,name2=value2 (names of letters, digits and '_'), not " +
                              Quoted(text));
        // A repeated name keeps its last value. Items before a bad one are already stored when the
        // exception leaves.
        input.Parameters[name] = ParseFinite("--set " + name, item.substr(equals + 1));
    }
}

ProblemInput ProblemFromJson(const nlohmann::json& document, std::string_view where) {
    // A run's JSON carries its problem as "problem": the file read back is that problem.
    const nlohmann::json& value =
        document.is_object() && document.contains("problem") && document.contains("program") ? document["problem"]
                                                                                              : document;
    if (!value.is_object())
        FileError(where, "a problem is a JSON object");
    ProblemInput input;
    // Keys that are absent leave their fields unset, so that Merged and the defaults can tell them
    // from given ones. An unknown key is an error, so a misspelt one cannot silently fall back to
    // a default.
    for (const auto& [key, item] : value.items()) {
        if (key == "k")
            input.K = ExpressionOf(item, where, key);
        else if (key == "source")
            input.Source = ExpressionOf(item, where, key);
        else if (key == "initial")
            input.Initial = ExpressionOf(item, where, key);
        else if (key == "exact")
            input.Exact = ExpressionOf(item, where, key);
        else if (key == "left")
            input.Left = BoundaryOf(item, where, key);
        else if (key == "right")
            input.Right = BoundaryOf(item, where, key);
        else if (key == "interval") {
            if (!item.is_array() || item.size() != 2)
                FileError(where, "'interval' must be two numbers, [a, b]");
            input.A = NumberOf(item[0], where, key);
            input.B = NumberOf(item[1], where, key);
        } else if (key == "start_time")
            input.StartTime = NumberOf(item, where, key);
        else if (key == "end_time")
            input.EndTime = NumberOf(item, where, key);
        else if (key == "interface") {
            // The name is checked here, where the error can name the file, but kept as text;
            // StatementOf turns it into the enum.
            if (!item.is_string() || !ParseInterfaceMean(item.get<std::string>()))
                FileError(where, "the interface must be " + QuotedNames(InterfaceMeans, "") +
                                     ", not " + (item.is_string() ? Quoted(item.get<std::string>()) : item.dump()));
            input.Interface = item.get<std::string>();
        } else if (key == "points") {
            if (!item.is_array() || item.empty())
                FileError(where, "'points' must be one or more numbers, [x1, x2, ...]");
            std::vector<double> points;
            for (const auto& point : item)
                points.push_back(NumberOf(point, where, key));
            input.Points = std::move(points);
        } else if (key == "parameters") {
            if (!item.is_object())
                FileError(where, "'parameters' must be an object of numbers, {\"name\": value}");
            for (const auto& [name, number] : item.items()) {
                // The same rule as for --set, so a parameter from a file can be written in an
                // expression just as one from the command line.
                if (!IsName(name))
                    FileError(where, "parameter " + Quoted(name) + " is not a name (letters, digits and '_')");
                input.Parameters[name] = NumberOf(number, where, "parameters." + name);
            }
        } else {
            FileError(where, "unknown key " + Quoted(key) +
                                 "; a problem has k, source, initial, left, right, interval, start_time, "
                                 "end_time, exact, parameters, interface and points");
        }
    }
    return input;
}

ProblemInput ReadProblemFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw EProblemInput("--problem: cannot read " + Quoted(path) + ": " + std::strerror(errno));
    std::ostringstream text;
    // An empty file puts nothing into text, and the parser then reports it as not JSON.
    text << file.rdbuf();
    if (file.bad())
        throw EProblemInput("--problem: cannot read " + Quoted(path) + ": " + std::strerror(errno));
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
        // The library's text after its bracketed tag: "parse error at line 2, column 7: ...".
        std::string what = e.what();
        if (const std::size_t tag = what.find("] "); tag != std::string::npos)
            what.erase(0, tag + 2);
        throw EProblemInput("--problem " + Quoted(path) + " is not JSON: " + what);
    }
    return ProblemFromJson(document, "--problem " + Quoted(path));
}

// The numbers and the start a problem needs, before anything is compiled.
void CheckProblemInput(const ProblemInput& p) {
    // Takes the defaults that StatementOf will use, so a bound given alone is checked against the
    // default of the other.
    const double a = p.A.value_or(DefaultProblemA), b = p.B.value_or(DefaultProblemB);
    // The negated form also refuses a NaN on either side, as does the test of the times.
    if (!(a < b))
        throw EProblemInput("the interval needs a < b, not a = " + ShortestText(a) +
                            ", b = " + ShortestText(b));
    const double t0 = p.StartTime.value_or(DefaultProblemStartTime), t1 = p.EndTime.value_or(DefaultProblemEndTime);
    if (!(t0 < t1))
        throw EProblemInput("the end time must come after the start time, not start " + ShortestText(t0) +
                            ", end " + ShortestText(t1));
    if (!p.Initial && !p.Exact)
        throw EProblemInput("a problem needs its start: --initial EXPR (or --exact EXPR, which gives it)");
}

// Lays the command line over the file: a field given on the line replaces the file's whole, so a
// boundary's kind and texts or a list of points are never mixed from both. file is a copy, and the
// caller's input stays as it was.
ProblemInput Merged(ProblemInput file, const ProblemInput& line) {
    const auto take = [](auto& to, const auto& from) {
        if (from)
            to = from;
    };
    take(file.K, line.K);
    take(file.Source, line.Source);
    take(file.Initial, line.Initial);
    take(file.Left, line.Left);
    take(file.Right, line.Right);
    take(file.A, line.A);
    take(file.B, line.B);
    take(file.StartTime, line.StartTime);
    take(file.EndTime, line.EndTime);
    take(file.Exact, line.Exact);
    take(file.Interface, line.Interface);
    take(file.Points, line.Points);
    // Parameters are the exception and merge by name: a=1, b=2 in the file and b=3 on the line
    // give a=1, b=3.
    for (const auto& [name, value] : line.Parameters)
        file.Parameters[name] = value;
    return file;
}

// Writes only what was given, without defaults, in the fixed order below, which ordered_json
// keeps.
nlohmann::ordered_json ProblemJson(const ProblemInput& input) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (input.K)
        json["k"] = *input.K;
    if (input.Source)
        json["source"] = *input.Source;
    if (input.Initial)
        json["initial"] = *input.Initial;
    if (input.Left)
        json["left"] = BoundaryJson(input.Left->Kind, input.Left->Texts);
    if (input.Right)
        json["right"] = BoundaryJson(input.Right->Kind, input.Right->Texts);
    // The reader takes an interval only as a pair, so one end alone is not written.
    if (input.A && input.B)
        json["interval"] = {*input.A, *input.B};
    if (input.StartTime)
        json["start_time"] = *input.StartTime;
    if (input.EndTime)
        json["end_time"] = *input.EndTime;
    if (input.Exact)
        json["exact"] = *input.Exact;
    if (!input.Parameters.empty()) {
        nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
        for (const auto& [name, value] : input.Parameters)
            parameters[name] = value;
        json["parameters"] = parameters;
    }
    if (input.Interface)
        json["interface"] = *input.Interface;
    if (input.Points)
        json["points"] = *input.Points;
    return json;
}

// Fills the gaps from two sources: the expressions, the ends and the mean keep the
// ProblemStatement's own initial values, while interval and times take the DefaultProblem
// constants. Manufactured is not touched and stays true, so an exact solution given this way also
// supplies the start and the boundary data.
ProblemStatement StatementOf(const ProblemInput& input) {
    ProblemStatement statement;
    statement.K = input.K.value_or(statement.K);
    statement.Source = input.Source.value_or(statement.Source);
    statement.Initial = input.Initial.value_or(statement.Initial);
    if (input.Left)
        statement.Left = {input.Left->Kind, input.Left->Texts};
    if (input.Right)
        statement.Right = {input.Right->Kind, input.Right->Texts};
    statement.A = input.A.value_or(DefaultProblemA);
    statement.B = input.B.value_or(DefaultProblemB);
    statement.StartTime = input.StartTime.value_or(DefaultProblemStartTime);
    statement.EndTime = input.EndTime.value_or(DefaultProblemEndTime);
    statement.Exact = input.Exact;
    statement.Parameters.insert(input.Parameters.begin(), input.Parameters.end());
    if (input.Interface) {
        // ProblemInput holds the name as plain text, so it can still be unknown at this point.
        const auto mean = ParseInterfaceMean(*input.Interface);
        if (!mean)
            throw EProblemInput("the interface must be " + QuotedNames(InterfaceMeans, "") +
                                ", not " + Quoted(*input.Interface));
        statement.Mean = *mean;
    }
    statement.Points = input.Points;
    return statement;
}

// Unlike ProblemJson it writes the defaults too, so the result shows the complete problem that was
// run; only an empty initial text, an absent exact solution and absent points are left out.
nlohmann::ordered_json StatementJson(const ProblemStatement& statement) {
    nlohmann::ordered_json json = {{"k", statement.K}, {"source", statement.Source}};
    if (!statement.Initial.empty())
        json["initial"] = statement.Initial;
    json["left"] = BoundaryJson(statement.Left.Kind, statement.Left.Texts);
    json["right"] = BoundaryJson(statement.Right.Kind, statement.Right.Texts);
    json["interval"] = {statement.A, statement.B};
    json["start_time"] = statement.StartTime;
    json["end_time"] = statement.EndTime;
    if (statement.Exact)
        json["exact"] = *statement.Exact;
    nlohmann::ordered_json parameters = nlohmann::ordered_json::object();
    for (const auto& [name, value] : statement.Parameters)
        parameters[name] = value;
    // Written even when empty, as {}.
    json["parameters"] = parameters;
    json["interface"] = InterfaceMeanName(statement.Mean);
    if (statement.Points)
        json["points"] = *statement.Points;
    return json;
}

}  // namespace analysis
