#pragma once
// The grid study's text forms (the study itself is analysis/study.h): one line per grid,
//
//   space_steps,time_steps,h,tau,max_error,max_order,l1_error,l1_order,l2_error,l2_order
//
// an order empty where the row carries none (the first grid, or an error of 0).

#include <optional>
#include <string>
#include <vector>

#include "analysis/run_description.h"
#include "analysis/study.h"
#include "cli/options.h"
#include "cli/output_writer.h"

namespace cli {

void WriteStudy(const std::vector<analysis::StudyRow>& rows, OutputWriter& out);

// The study as JSON: the run's description, then "rows": one object per grid with the keys of the
// csv's columns, on a line of its own; an order the csv leaves empty is null.
void WriteStudyJson(const std::vector<analysis::StudyRow>& rows, const analysis::Json& description, OutputWriter& out);

// The same table to read rather than to parse: N, M, h, tau, then each norm's error and order.
// h, tau and the errors in scientific notation with 4 significant digits, the orders with 2
// decimals (a small negative one with the digits that show its sign, -0.004; "-" where there is
// none); columns right-aligned. Text: two blanks between columns and
// a rule under the header. Markdown: a pipe table. LaTeX: a booktabs tabular (\toprule, \midrule,
// \bottomrule), the numbers in math mode as 4.375\times10^{-1}. Numbers always with '.'.
void WriteStudyTable(const std::vector<analysis::StudyRow>& rows, TableStyle style, OutputWriter& out);

// Any table so: cells[0] the header, every line as many cells; right-aligned columns in the style.
void WriteAlignedTable(const std::vector<std::vector<std::string>>& cells, TableStyle style, OutputWriter& out);
// A table's number with 4 significant digits, and an order with 2 decimals ("-" where none).
std::string Scientific(double value, TableStyle style);
std::string Order(std::optional<double> order, TableStyle style);

}  // namespace cli
