/*
 * Builds one ordered JSON description of a run, then renders it either as commented header lines
 * or as the open start of a longer JSON document. The study's description extends the plain run's,
 * so a parameter added to the run appears in both. Both renderings share one serializer.
 */
#include "analysis/run_description.h"

#include "analysis/choices.h"
#include "platform/rtl/number_chars.h"

namespace analysis {

namespace {

// The parameters whose values the user typed, so that they are written quoted.
bool IsTypedText(std::string_view key) {
    // The match is on the bare key, so a new parameter holding free text must be listed here:
    // unquoted, a newline in it would end its "# " line early.
    return key == "sigma_text" || key == "aux_text" || key == "decimal_separator";
}

}  // namespace

std::string ShortestText(double v) { return rtl::ShortestText(v); }

std::string_view ProgramVersion() { return LUMBRA_VERSION; }

Json DescribeRun(std::string_view program, const RunParameters& p, const solver::SolverState& fields) {
    // The separator goes in as a one-character string because a plain char would become a number,
    // ',' turning into 44.
    Json parameters = {
        {"sigma_text", p.SigmaText},
        {"sigma", fields.Sigma},
        {"aux_text", p.AuxText},
        {"aux", fields.AuxValue},
        {"decimal_separator", std::string(1, p.DecimalSeparator)},
        {"conductivity", ConductivityName(p.Grid.Conductivity)},
        {"solver", SolverName(p.Grid)},
        {"space_steps", p.Grid.SpaceSteps},
        {"time_steps", p.Grid.TimeSteps},
        {"eps", p.Grid.Eps},
    };
    return {{"program", program}, {"version", ProgramVersion()}, {"parameters", std::move(parameters)}};
}

Json DescribeStudy(std::string_view program, const RunParameters& p, const solver::SolverState& fields) {
    Json description = DescribeRun(program, p, fields);
    description["parameters"]["refinements"] = p.Refinements;
    description["parameters"]["time_refinement"] = p.TimeRefinement;
    return description;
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
    // Flattens one level: an inner object's own key is dropped, so "parameters" itself gets no
    // line.
    for (const auto& [key, value] : description.items()) {
        if (value.is_object())
            for (const auto& [innerKey, innerValue] : value.items())
                line(innerKey, innerValue);
        else
            line(key, value);
    }
    return lines;
}

std::string JsonText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Needs a non-empty object, since a comma follows directly: {"a":1} with key "rows" becomes
// {"a":1,"rows":[ and a newline.
std::string JsonArrayHead(const Json& description, std::string_view key) {
    std::string head = JsonText(description);
    head.pop_back();  // the closing brace: the array follows inside the object
    head += ",";
    head += JsonText(Json(key));
    head += ":[\n";
    return head;
}

}  // namespace analysis
