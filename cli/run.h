#pragma once
// lumbra-cli from its arguments to its exit status:
//
//   arguments -> Options -> input step (Sigma, then AuxValue, as the window converts its fields)
//   -> the compute command's steps as a stream of finished layers, two kept at a time
//   -> report, csv, errors or iterations, layer by layer, held until the run has succeeded -> stdout
//      [and the few layers a figure or the animation shows: the figure, the animation, then stdout]
//   with the window's chart: the four steps into whole tables -> the text from them -> the chart
//   -> [the animation] -> stdout
//   or, for a study, per grid: input step -> the stream -> errors of the last layer; then [its
//   figure and] the table of errors and orders on stdout, as csv or aligned text
//
// A failure of the input, the computation or a figure ends the run with one line on stderr, the
// message as the window's error box shows it, status 1 and nothing on stdout; a usage error with
// its reason and the usage on stderr and status 2.

#include <span>
#include <string_view>

namespace cli {

// The program every description of a run names (analysis/run_description.h), and --version prints.
inline constexpr std::string_view ProgramName = "lumbra-cli";

inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

int Run(std::span<const std::string_view> args);

}  // namespace cli
