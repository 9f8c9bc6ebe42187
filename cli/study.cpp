/*
 * Renders a grid study's rows as comma-separated lines, as one JSON document or as an aligned
 * table. Each form reaches a norm's error and order through the member pointers in StudyNorms, so
 * the sequence of the norms comes from that list. The csv and JSON forms write numbers for
 * programs to read back, while the table first turns every value into a rounded string cell.
 * WriteAlignedTable then needs all the cells at once, because a column's width depends on its
 * longest one.
 */
#include "cli/study.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace cli {

using analysis::StudyNorm;
using analysis::StudyNorms;
using analysis::StudyRow;

void WriteStudy(const std::vector<StudyRow>& rows, OutputWriter& out) {
    // The names are fixed text, whereas the values below follow StudyNorms: a change to that list
    // must be matched here.
    out.Append("space_steps,time_steps,h,tau,max_error,max_order,l1_error,l1_order,l2_error,l2_order\n");
    for (const StudyRow& row : rows) {
        out.AppendInteger(row.SpaceSteps);
        out.Append(',');
        out.AppendInteger(row.TimeSteps);
        out.Append(',');
        out.AppendShortest(row.H);
        out.Append(',');
        out.AppendShortest(row.Tau);
        for (const StudyNorm& norm : StudyNorms) {
            out.Append(',');
            out.AppendShortest(row.Error.*norm.Error);
            out.Append(',');
            // The comma is already out, so a missing order leaves an empty field and the later
            // columns keep their places.
            if (const std::optional<double>& order = row.Order.*norm.Order)
                out.AppendShortest(*order);
        }
        out.Append('\n');
    }
}

void WriteStudyJson(const std::vector<StudyRow>& rows, const analysis::Json& description, OutputWriter& out) {
    using analysis::Json;
    out.Append(analysis::JsonArrayHead(description, "rows"));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const StudyRow& row = rows[k];
        Json entry = {{"space_steps", row.SpaceSteps}, {"time_steps", row.TimeSteps}, {"h", row.H}, {"tau", row.Tau}};
        for (const StudyNorm& norm : StudyNorms) {
            entry[std::string(norm.Name) + "_error"] = row.Error.*norm.Error;
            const std::optional<double>& order = row.Order.*norm.Order;
            entry[std::string(norm.Name) + "_order"] = order ? Json(*order) : Json(nullptr);
        }
        // The comma goes before every row but the first, so none trails the last and an empty
        // study still gives a valid array.
        if (k > 0)
            out.Append(",\n");
        out.Append(analysis::JsonText(entry));
    }
    // Closes the array and the object that JsonArrayHead left open.
    out.Append("\n]}\n");
}

// "4.375e-01": four significant digits.
std::string Scientific(double value, TableStyle style) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 3);
    std::string s(text, error == std::errc() ? end : text);
    // Infinity and NaN leave here too: their text has no exponent to split off.
    if (style != TableStyle::Latex || !std::isfinite(value))
        return s;
    const std::size_t e = s.find('e');
    int exponent = 0;
    // from_chars rejects a leading plus, so it is stepped over: "1.000e+02" yields 2 and
    // "4.375e-01" yields -1, which also drops the padding zero.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), exponent);
    return "$" + s.substr(0, e) + "\\times10^{" + std::to_string(exponent) + "}$";
}

// "2.01": two decimals (a negative order that rounds to 0 with as many as show its first digit);
// "-" (LaTeX: an en dash) where there is no order.
std::string Order(std::optional<double> order, TableStyle style) {
    if (!order)
        return style == TableStyle::Latex ? "--" : "-";
    // A small negative order keeps its sign only with a digit that shows it: -0.004, not -0.00.
    std::string s;
    // For -0.004 two decimals give "-0.00", which holds nothing but sign, zeros and point, so a
    // third is tried and "-0.004" ends the loop. Any order that is not negative stops at two; 17
    // bounds the search for a tiny negative one.
    for (int decimals = 2; decimals <= 17; ++decimals) {
        char text[48];
        const auto [end, error] = std::to_chars(text, text + sizeof text, *order, std::chars_format::fixed, decimals);
        s.assign(text, error == std::errc() ? end : text);
        if (!(*order < 0.0) || s.find_first_not_of("-0.") != std::string::npos)
            break;
    }
    return style == TableStyle::Latex ? "$" + s + "$" : s;
}

void WriteStudyTable(const std::vector<StudyRow>& rows, TableStyle style, OutputWriter& out) {
    const bool latex = style == TableStyle::Latex;
    // The header has ten cells, four for the grid and two for each of three norms; the rows built
    // below must come out the same length.
    std::vector<std::vector<std::string>> cells;
    if (latex)
        cells.push_back(
            {"$N$", "$M$", "$h$", "$\\tau$", "max error", "order", "$L^1$ error", "order", "$L^2$ error", "order"});
    else
        cells.push_back({"N", "M", "h", "tau", "max error", "order", "L1 error", "order", "L2 error", "order"});
    for (const StudyRow& row : rows) {
        std::vector<std::string> line = {std::to_string(row.SpaceSteps), std::to_string(row.TimeSteps),
                                         Scientific(row.H, style), Scientific(row.Tau, style)};
        for (const StudyNorm& norm : StudyNorms) {
            line.push_back(Scientific(row.Error.*norm.Error, style));
            line.push_back(Order(row.Order.*norm.Order, style));
        }
        cells.push_back(std::move(line));
    }
    WriteAlignedTable(cells, style, out);
}

// The table needs at least its header line, and no line may be longer than it, since widths has
// one entry per header cell.
void WriteAlignedTable(const std::vector<std::vector<std::string>>& cells, TableStyle style, OutputWriter& out) {
    const bool latex = style == TableStyle::Latex;
    std::vector<std::size_t> widths(cells.front().size(), 0);
    for (const auto& line : cells)
        for (std::size_t c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], line[c].size());
    // The subtraction cannot wrap, as each width is the maximum over its column. Widths count
    // bytes, so columns line up only where a character is one byte.
    const auto padded = [&widths](const std::string& cell, std::size_t c) {
        return std::string(widths[c] - cell.size(), ' ') + cell;
    };

    const std::string_view separator = style == TableStyle::Text ? "  " : style == TableStyle::Markdown ? " | " : " & ";
    if (latex) {
        out.Append("\\begin{tabular}{" + std::string(widths.size(), 'r') + "}\n\\toprule\n");
    }
    for (std::size_t r = 0; r < cells.size(); ++r) {
        std::string text = style == TableStyle::Markdown ? "| " : "";
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            if (c > 0)
                text += separator;
            text += padded(cells[r][c], c);
        }
        text += style == TableStyle::Markdown ? " |\n" : latex ? " \\\\\n" : "\n";
        out.Append(text);
        if (r > 0)
            continue;
        // Under the header: a rule, the pipe table's alignment row, or booktabs' mid rule.
        if (style == TableStyle::Text) {
            // As long as the header line: widths 3 and 5 give 2 + 3 + 5 = 10 dashes.
            std::size_t width = 2 * (widths.size() - 1);
            for (const std::size_t w : widths)
                width += w;
            out.Append(std::string(width, '-') + "\n");
        } else if (style == TableStyle::Markdown) {
            std::string rule = "|";
            // The dashes and colon fill the width plus the blank on either side of a cell: width 5
            // gives six dashes and a colon. The colon at the right end makes the column
            // right-aligned.
            for (const std::size_t w : widths)
                rule += std::string(w + 1, '-') + ":|";
            out.Append(rule + "\n");
        } else {
            out.Append("\\midrule\n");
        }
    }
    if (latex)
        out.Append("\\bottomrule\n\\end{tabular}\n");
}

}  // namespace cli
