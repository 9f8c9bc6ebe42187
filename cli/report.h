#pragma once
// lumbra-cli --report DIR: everything one run can show, in one folder,
//
//   solution.png, errors.png, iterations.png, animation.gif   the run's figures
//   run.csv, run.json, errors.csv, iterations.csv              the run's texts
//   study.png, study.csv, study.txt, study.md, study.tex, study.json   the grid study
//   compare.png, compare-error.png                             with --compare: the second run
//   index.md, index.html                                       all of it, with the parameters, the
//                                                              command that makes each piece alone
//                                                              and the study's observed orders
//
// Each piece comes from the writer that the piece's own command uses (the layer texts, the
// figures, the study's tables), so a piece equals what its command writes. The folder is made as
// a hidden sibling of DIR and renamed to DIR once every piece is complete: a failure leaves no
// half-written report, and an existing DIR is replaced only when it is empty.

#include <string>

#include "cli/options.h"

namespace cli {

// Writes the report that options asks for, its fields converted with decimalSeparator; shows the
// steps and the solver's progress on stderr when showProgress. Returns DIR's index.html. Raises
// the failure of the run, the study or a figure, or EFigureError when DIR cannot be written.
std::string WriteReport(const Options& options, char decimalSeparator, bool showProgress);

}  // namespace cli
