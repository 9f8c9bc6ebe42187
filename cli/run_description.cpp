/*
 * Describes a run as a JSON object of program, version and parameters, then renders that object
 * for the outputs. HeaderComments flattens it into "# key: value" lines, while JsonArrayHead
 * leaves it open so that a caller can append array elements and close it. Both rely on JsonText
 * for values that need JSON's quoting and escaping.
 */
#include "cli/run_description.h"

#include <charconv>

namespace cli {

namespace {

// The parameters whose values the user typed, so that they are written quoted.
bool IsTypedText(std::string_view key) {
    return key == "sigma_text" || key == "aux_text" || key == "decimal_separator";
}

}  // namespace

std::string ShortestText(double v) {
    // The shortest text that reads back as the same double takes at most 24 characters, so the
    // conversion cannot run out of room and its error code is not looked at.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

std::string_view ProgramVersion() { return LUMBRA_VERSION; }

std::string_view ConductivityName(solver::ConductivityForm form) {
    return form == solver::ConductivityForm::MeanPower ? "mean-power" : "sum-power";
}

std::string_view SolverName(const solver::GridOptions& grid) {
    return grid.Solver == solver::LayerSolver::Newton ? "newton" : "picard";
}

// The fields must already be converted: each input is recorded both as typed and as the number it
// became.
Json DescribeRun(const Options& options, const solver::SolverState& fields, char decimalSeparator) {
    Json parameters = {
        {"sigma_text", options.SigmaText},
        {"sigma", fields.Sigma},
        {"aux_text", options.AuxText},
        {"aux", fields.AuxValue},
        {"decimal_separator", std::string(1, decimalSeparator)},
        {"conductivity", ConductivityName(options.Grid.Conductivity)},
        {"solver", SolverName(options.Grid)},
        {"space_steps", options.Grid.SpaceSteps},
        {"time_steps", options.Grid.TimeSteps},
        {"eps", options.Grid.Eps},
    };
    // These keys appear for a study only; a single run's description lacks them.
    if (IsStudy(options.Format)) {
        parameters["refinements"] = options.Refinements;
        parameters["time_refinement"] = options.TimeRefinement;
    }
    return {{"program", ProgramName}, {"version", ProgramVersion()}, {"parameters", std::move(parameters)}};
}

std::string HeaderComments(const Json& description) {
    std::string lines;
    const auto line = [&lines](std::string_view key, const Json& value) {
        lines += "# ";
        lines += key;
        lines += ": ";
        if (value.is_number_float())
            lines += ShortestText(value.get<double>());
        else if (value.is_string() && !IsTypedText(key))
            lines += value.get<std::string>();
        else
            lines += JsonText(value);
        lines += '\n';
    };
    // One level is flattened: "parameters" gets no line of its own, its members do.
    for (const auto& [key, value] : description.items()) {
        if (value.is_object())
            for (const auto& [innerKey, innerValue] : value.items())
                line(innerKey, innerValue);
        else
            line(key, value);
    }
    return lines;
}

// Indent -1 keeps the text on one line, and replace substitutes bytes that are not valid UTF-8
// where dump would otherwise throw.
std::string JsonText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// {"a":1} with key "rows" becomes {"a":1,"rows":[ and a line break. The description must be a
// non-empty object, or the comma would follow the opening brace.
std::string JsonArrayHead(const Json& description, std::string_view key) {
    std::string head = JsonText(description);
    head.pop_back();  // the closing brace: the array follows inside the object
    head += ",";
    head += JsonText(Json(key));
    head += ":[\n";
    return head;
}

}  // namespace cli
