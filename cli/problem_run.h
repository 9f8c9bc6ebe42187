#pragma once
// lumbra-cli's run of the user's own problem (--problem, --k, ...):
//
//   Options.Problem -> analysis::ProblemStatement -> CompileProblem (an expression that does not parse,
//   or inconsistent numbers: EProblemError, status 2; its warnings on stderr)
//   -> the layer stream of the problem -> csv, errors, iterations or json, held until the run has
//      succeeded -> stdout
//   or the study: RunProblemStudy -> with an exact solution the errors and orders per grid (the
//   exercise's table); without one the three-grid estimates at points (value on each grid, observed
//   order, extrapolated value, grid convergence index) and the orders of the differences in norms
//
// The layer formats for a problem:
//   csv         layer,node,t,x,u[,exact]   t the absolute time, exact where the problem has one
//   errors      layer,t,max_error,l1_error,l2_error   against the exact solution (required)
//   iterations  as for the exercise
//   json        the description, with "problem" (every key of the problem file, so that the run's
//               JSON reads back as its problem), then "layers": {"layer", "t", "iterations"
//               [, "max_error", "l1_error", "l2_error"]}
//   study       with an exact solution: the exercise's columns; without one:
//               quantity,x,coarse,medium,fine,order,extrapolated,gci,oscillating

#include "cli/layer_figures.h"
#include "cli/options.h"
#include "solver/problem.h"

namespace cli {

// The errors and the iterations figures of a problem's run are the exercise's (LayerFigures) on
// the problem's times [StartTime, EndTime], titled by its k and grid, with its errors against its
// exact solution. The problem must outlive the frame.
FigureFrame ProblemFrame(const Options& options, const solver::Problem& problem);

// Everything after the arguments have been read, for a general problem. Raises the failure that
// ends the run (EProblemError for input the compilation rejects).
int ExecuteProblem(const Options& options);

}  // namespace cli
