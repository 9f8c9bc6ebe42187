/*
 * Runs the solver and the grid study once each, and a second run when one is to be compared, and
 * turns their results into pictures, tables and two index pages. Finished layers and iterations
 * are fanned out from the solver's callbacks to the text writers and figures, so one pass feeds
 * them all. Each piece goes into a hidden folder, while a matching list of file, title and shell
 * command grows for the index, which is therefore written last. Failures and deferred signals
 * travel as exceptions; unwinding closes the files and removes the folder, and a single rename
 * publishes it.
 */
#include "cli/report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "analysis/choices.h"
#include "analysis/run_description.h"
#include "analysis/study.h"
#include "cli/chart_export.h"
#include "cli/layer_figures.h"
#include "cli/layer_text.h"
#include "cli/output_writer.h"
#include "cli/progress.h"
#include "cli/run.h"
#include "cli/signal_deferral.h"
#include "cli/study.h"
#include "cli/study_figure.h"
#include "platform/graphics/graphics.h"
#include "solver/compute_command.h"
#include "solver/layer_stream.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// ---- The folder ------------------------------------------------------------------------------

std::string CannotWrite(const std::string& folder, const std::string& reason) {
    // Takes the folder as the user typed it, which is why ReportFolder keeps name_ beside the
    // cleaned target_.
    return "Cannot write the report to '" + folder + "': " + reason;
}

// The report's folder while it is made: a hidden sibling of the target, removed with all it holds
// unless Commit has renamed it to the target.
class ReportFolder {
public:
    explicit ReportFolder(const std::string& target) : name_(target) {
        std::string path = target;
        // A trailing slash would give an empty filename() and make the target its own parent:
        // "out/" must become "out" before the sibling's name is built. The size test keeps "/"
        // from becoming empty.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        target_ = path;
        std::error_code error;
        // The error_code overloads answer false on failure instead of throwing. A failed exists
        // lets the constructor go on to mkdtemp, while a failed is_directory or is_empty refuses
        // the target.
        if (fs::exists(target_, error) && !(fs::is_directory(target_, error) && fs::is_empty(target_, error)))
            throw EFigureError(CannotWrite(name_, "it exists and is not an empty folder; give a new folder, or "
                                                  "remove this one first"));
        // A plain name such as "out" has an empty parent path, so "." stands in. Keeping the
        // temporary folder beside the target lets Commit rename it without crossing into another
        // directory: "runs/a" is built as "runs/.a.partial-" plus six characters.
        const fs::path parent = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
        std::string pattern = (parent / ("." + target_.filename().string() + ".partial-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw EFigureError(CannotWrite(name_, std::strerror(errno)));
        // mkdtemp has replaced the XXXXXX in place, so pattern now holds the real name. The umask
        // can be read only by setting it, hence the pair of calls below; a mask of 022 gives the
        // folder mode 0755.
        temporary_ = pattern;
        // mkdtemp keeps the folder to its owner; the report is as readable as any file written.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temporary_.c_str(), 0777 & ~mask);
    }
    // Runs during unwinding too, so remove_all gets an error_code and a failed removal cannot
    // throw over the exception already on its way.
    ~ReportFolder() {
        if (!committed_) {
            std::error_code ignored;
            fs::remove_all(temporary_, ignored);
        }
    }
    ReportFolder(const ReportFolder&) = delete;
    ReportFolder& operator=(const ReportFolder&) = delete;

    // The path of a piece while the report is being made. Pieces must be written through this and
    // not through Final, since only what lies in the temporary folder moves with the rename and is
    // removed on failure.
    std::string operator/(std::string_view file) const { return (temporary_ / file).string(); }
    // The index's address once renamed.
    std::string Final(std::string_view file) const { return (target_ / file).string(); }

    // Call it last, with the files closed. The flag is set only after the rename has succeeded, so
    // a refused rename still leaves the destructor to remove the temporary folder.
    void Commit() {
        // rename replaces an empty folder, and refuses one that has filled in the meantime.
        if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
            throw EFigureError(CannotWrite(name_, std::strerror(errno)));
        committed_ = true;
    }

private:
    std::string name_;
    fs::path target_;
    fs::path temporary_;
    // While false, the destructor owns the temporary folder and deletes it.
    bool committed_ = false;
};

// A text file of the report, written through the same writer as stdout.
class TextFile {
public:
    explicit TextFile(const std::string& path) : path_(path) {
        // O_EXCL makes a second piece of the same name fail rather than overwrite the first. The
        // umask narrows 0666 as it does for other new files.
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw EFigureError("Cannot write '" + path + "': " + std::strerror(errno));
        out_ = std::make_unique<OutputWriter>(fd_);
    }
    // The writer is destroyed by hand because members otherwise die after this body, when the
    // descriptor it was given would be closed already. The close here serves the paths that never
    // reached Close, and its result is dropped.
    ~TextFile() {
        out_.reset();
        if (fd_ >= 0)
            ::close(fd_);
    }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    OutputWriter& Out() { return *out_; }
    // Needed for a piece to count as written: it flushes the writer, then checks close, which can
    // be the first call to report a failed write. Setting fd_ to -1 keeps the destructor from
    // closing a descriptor number that may since belong to another file.
    void Close() {
        out_->Flush();
        if (::close(fd_) != 0)
            throw EFigureError("Cannot write '" + path_ + "': " + std::strerror(errno));
        fd_ = -1;
    }

private:
    std::string path_;
    int fd_ = -1;
    std::unique_ptr<OutputWriter> out_;
};

// Throws like TextFile does, so a failure here also abandons the whole report.
void WriteText(const std::string& path, std::string_view text) {
    TextFile file(path);
    file.Out().Append(text);
    file.Close();
}

// ---- The commands ----------------------------------------------------------------------------

// An argument as a POSIX shell reads it back.
std::string ShellQuoted(std::string_view argument) {
    // An empty argument is not plain: unquoted it would vanish from the command line, so it
    // becomes a pair of quotes. A character outside the list, such as a space, * or (, sends the
    // whole argument to the quoting below.
    const bool plain = !argument.empty() && argument.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                                       "0123456789-_.,=/:+@%") == std::string_view::npos;
    if (plain)
        return std::string(argument);
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote in the argument closes the string,
    // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : argument)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Quotes each argument, so a redirection such as " > run.csv" must be appended to the result by
// the caller; passed as an argument, its > would be quoted and lose its meaning.
std::string CommandText(const std::vector<std::string>& args) {
    std::string text(ProgramName);
    for (const std::string& a : args)
        text += " " + ShellQuoted(a);
    return text;
}

// The options that choose the run, which every piece's command repeats.
std::vector<std::string> RunArguments(const Options& o) {
    // Sigma and the grid's settings are spelled out even at their defaults, while the auxiliary
    // text appears only when it differs from a fresh Options and the separator only when one was
    // given.
    std::vector<std::string> args = {"--sigma", o.SigmaText};
    if (o.AuxText != Options().AuxText)
        args.insert(args.end(), {"--aux", o.AuxText});
    if (o.DecimalSeparator)
        args.insert(args.end(), {"--decimal-separator", std::string(1, *o.DecimalSeparator)});
    args.insert(args.end(), {"--space-steps", std::to_string(o.Grid.SpaceSteps), "--time-steps",
                             std::to_string(o.Grid.TimeSteps), "--eps", analysis::ShortestText(o.Grid.Eps),
                             "--conductivity", std::string(analysis::ConductivityName(o.Grid.Conductivity)),
                             "--solver", std::string(analysis::SolverName(o.Grid))});
    return args;
}

// Empty at the default size and scale, which keeps the commands short. A chart of 800 by 600 at
// scale 2 would add --size 800x600 and --scale 2. Only commands that draw take these.
std::vector<std::string> SizeArguments(const Options& o) {
    std::vector<std::string> args;
    if (o.ChartWidth != FigureWidth || o.ChartHeight != FigureHeight)
        args.insert(args.end(), {"--size", std::to_string(o.ChartWidth) + "x" + std::to_string(o.ChartHeight)});
    if (o.Scale != 1.0)
        args.insert(args.end(), {"--scale", analysis::ShortestText(o.Scale)});
    return args;
}

// The times form one comma-joined argument, so 0.5 and 1 become "0.5,1". Without chosen times the
// option is left out altogether.
std::vector<std::string> TimesArguments(const Options& o) {
    if (o.Times.empty())
        return {};
    std::string times;
    for (const double t : o.Times)
        times += (times.empty() ? "" : ",") + analysis::ShortestText(t);
    return {"--times", times};
}

// Shared by the study commands that use the plain study format; the JSON one differs in --format
// and spells out its own arguments.
std::vector<std::string> StudyArguments(const Options& o) {
    return {"--format", "study", "--refinements", std::to_string(o.Refinements), "--time-refinement",
            std::to_string(o.TimeRefinement)};
}

// Keeps the order of the parts. An empty part adds nothing, so callers can pass optional groups
// such as SizeArguments without testing them.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// ---- The comparison --------------------------------------------------------------------------

// A run's last layer, thinned for drawing: u, the reference y and u - y against x.
struct LastLayer {
    // The three curves are thinned separately, so their points need not lie at the same x.
    LinePoints U;
    LinePoints Y;
    LinePoints Difference;
};

// Feeds every node of the layer to one envelope per curve, all over the same x range and number of
// columns. The difference is taken node by node before thinning, because the thinned u and y can
// no longer be subtracted point by point. XNodes must not be empty, and XNodes and Y must reach as
// far as U.
LastLayer KeepLastLayer(const solver::SolverState& s, const solver::FinishedLayer& layer, int columns) {
    const double x0 = s.XNodes.front(), x1 = s.XNodes.back();
    LineEnvelope u(x0, x1, columns), y(x0, x1, columns), difference(x0, x1, columns);
    for (std::size_t j = 0; j < layer.U.size(); ++j) {
        u.Add(s.XNodes[j], layer.U[j]);
        y.Add(s.XNodes[j], layer.Y[j]);
        difference.Add(s.XNodes[j], layer.U[j] - layer.Y[j]);
    }
    return {u.Points(), y.Points(), difference.Points()};
}

// The run's label in the comparison: the value of the key that tells the two runs apart.
std::string CompareLabel(const Options& o, const std::string& key) {
    // Any key other than sigma and solver is taken to be the conductivity, the same fallback as in
    // ComparedOptions; a new key needs a branch in both.
    if (key == "sigma")
        return "sigma = " + o.SigmaText;
    if (key == "solver")
        return std::string(analysis::SolverName(o.Grid));
    return std::string(analysis::ConductivityName(o.Grid.Conductivity));
}

// Copies the options and changes the one field the key names, so the two runs share everything
// else, the grid's size included. Precondition: Compare is set and its value parses, as both are
// dereferenced untested.
Options ComparedOptions(const Options& o) {
    Options other = o;
    const auto& [key, value] = *o.Compare;
    if (key == "sigma")
        other.SigmaText = value;
    else if (key == "solver")
        other.Grid.Solver = *analysis::ParseSolver(value);
    else
        other.Grid.Conductivity = *analysis::ParseConductivity(value);
    return other;
}

// ---- The index -------------------------------------------------------------------------------

// "1.34", or "none" where the study has no order.
std::string OrderText(const std::optional<double>& order) {
    if (!order)
        return "none";
    char text[32];
    // to_chars ignores the locale, so the index has a point whatever decimal separator the run
    // uses: 1.336 becomes "1.34". A number too long for the buffer yields an empty text.
    const auto [end, error] = std::to_chars(text, text + sizeof text, *order, std::chars_format::fixed, 2);
    return std::string(text, error == std::errc() ? end : text);
}

// Expects the rows from coarsest to finest. An order compares two grids, so one row has none to
// quote; with more, the orders are those stored in the last row, and the row before it only
// supplies the grid's size.
std::string OrdersSentence(const std::vector<analysis::StudyRow>& rows) {
    if (rows.size() < 2)
        return "A study of one grid has no observed orders.";
    const analysis::StudyRow& coarse = rows[rows.size() - 2];
    const analysis::StudyRow& fine = rows.back();
    const auto grid = [](const analysis::StudyRow& r) {
        return std::to_string(r.SpaceSteps) + " x " + std::to_string(r.TimeSteps);
    };
    return "Between the two finest grids, N x M = " + grid(coarse) + " and " + grid(fine) +
           ", the observed orders at t = 2 are " + OrderText(fine.Order.Max) + " (max error), " +
           OrderText(fine.Order.L1) + " (L1) and " + OrderText(fine.Order.L2) + " (L2).";
}

// One entry of the index. File is a bare name, relative to the index, so the links still hold
// after the folder is renamed.
struct Piece {
    std::string File;
    std::string Title;
    std::string Command;  // empty: made only by the report
};

// Escapes the double quote as well because the result also goes into attributes, which IndexHtml
// puts in double quotes. Working character by character keeps the ampersands it adds from being
// escaped again; other bytes, UTF-8 included, pass unchanged.
std::string HtmlEscaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// The parameters as "key: value" lines, as the csv's header comments give them.
std::string ParameterLines(const analysis::Json& description) {
    // Drops the first two characters of each line, the comment mark and its space, so each line
    // must have at least two. Text after the last newline would be lost; what is returned ends in
    // a newline unless it is empty.
    std::string lines = analysis::HeaderComments(description);
    std::string plain;
    for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1)
        plain += lines.substr(start + 2, end - start - 2) + "\n";
    return plain;
}

// The parameters must end in a newline, as the closing fence follows them directly. The study
// table goes in unfenced, so it has to be the Markdown one. A piece without a command gets no code
// block.
std::string IndexMarkdown(const std::string& title, const std::string& parameters, const std::vector<Piece>& figures,
                          const std::vector<Piece>& files, const std::string& orders, const std::string& studyTable) {
    std::string md = "# " + title + "\n\n## Parameters\n\n```\n" + parameters + "```\n\n## Figures\n\n";
    for (const Piece& p : figures) {
        md += "### " + p.Title + "\n\n![" + p.Title + "](" + p.File + ")\n\n";
        if (!p.Command.empty())
            md += "```sh\n" + p.Command + "\n```\n\n";
    }
    md += "## Grid study\n\n" + orders + "\n\n" + studyTable + "\n## Files\n\n";
    for (const Piece& p : files)
        md += "- [" + p.File + "](" + p.File + "): " + p.Title + (p.Command.empty() ? "" : ", `" + p.Command + "`") +
              "\n";
    return md;
}

// The same content as IndexMarkdown, but each inserted text passes through HtmlEscaped. The study
// table stands in a pre element, so it has to be the aligned plain text, whose columns depend on
// the spaces.
std::string IndexHtml(const std::string& title, const std::string& parameters, const std::vector<Piece>& figures,
                      const std::vector<Piece>& files, const std::string& orders, const std::string& studyTable) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                       HtmlEscaped(title) +
                       "</title>\n<style>\nbody { font-family: sans-serif; max-width: 60em; margin: 1em auto; "
                       "padding: 0 1em; }\npre { background: #f4f4f4; padding: 0.5em; overflow-x: auto; }\n"
                       "pre.command { white-space: pre-wrap; }\n"
                       "img { max-width: 100%; border: 1px solid #ddd; }\n</style>\n</head>\n<body>\n<h1>" +
                       HtmlEscaped(title) + "</h1>\n<h2>Parameters</h2>\n<pre>" + HtmlEscaped(parameters) +
                       "</pre>\n<h2>Figures</h2>\n";
    for (const Piece& p : figures) {
        html += "<h3>" + HtmlEscaped(p.Title) + "</h3>\n<p><img src=\"" + HtmlEscaped(p.File) + "\" alt=\"" +
                HtmlEscaped(p.Title) + "\"></p>\n";
        if (!p.Command.empty())
            html += "<pre class=\"command\">" + HtmlEscaped(p.Command) + "</pre>\n";
    }
    html += "<h2>Grid study</h2>\n<p>" + HtmlEscaped(orders) + "</p>\n<pre>" + HtmlEscaped(studyTable) +
            "</pre>\n<h2>Files</h2>\n<ul>\n";
    for (const Piece& p : files)
        html += "<li><a href=\"" + HtmlEscaped(p.File) + "\">" + HtmlEscaped(p.File) + "</a>: " +
                HtmlEscaped(p.Title) + (p.Command.empty() ? "" : ", <code>" + HtmlEscaped(p.Command) + "</code>") +
                "</li>\n";
    return html + "</ul>\n</body>\n</html>\n";
}

// The study's table in one style, as its command writes it.
std::string StudyTableText(const std::vector<analysis::StudyRow>& rows, TableStyle style, const std::string& path) {
    {
        // WriteStudyTable writes only to an OutputWriter, so the text for the index is read back
        // from the file. The inner scope ends and the file is closed before the reading starts, so
        // nothing is still held in a buffer.
        TextFile file(path);
        WriteStudyTable(rows, style, file.Out());
        file.Close();
    }
    std::string text;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// The steps of the report on stderr, when the progress is shown.
class Steps {
public:
    // count must match the number of Start calls in WriteReport, or the last line would not read
    // "4 of 4".
    Steps(bool shown, int count) : shown_(shown), count_(count) {}
    // Also a point where a deferred signal takes effect, shown or not. Call it while no Progress
    // is alive: the step's line would otherwise land on the progress line.
    void Start(const std::string& what) {
        ThrowIfSignalled();
        if (shown_)
            WriteAll(STDERR_FILENO, std::string(ProgramName) + ": report " + std::to_string(++step_) + " of " +
                                        std::to_string(count_) + ": " + what + "\n");
    }

private:
    bool shown_;
    int count_;
    int step_ = 0;
};

}  // namespace

// The order is fixed by what each stage needs: the first run leaves its state for the study and
// its last layer for the comparison, and the index needs the lists and tables of them all.
// ReportFolder must be set in the options.
std::string WriteReport(const Options& o, char separator, bool showProgress) {
    // Everything the report draws needs the chart: without it, fail before anything is computed.
    RequireChart();
    // Ctrl-C part-way removes the hidden folder before the process ends: the signal is acted on
    // between layers and pieces, and the folder is removed as the run unwinds.
    const SignalDeferral deferral;
    // Declared after the deferral and so destroyed before it: signals are still held back while
    // the folder is removed.
    ReportFolder folder(*o.ReportFolder);
    // The run, the study and the index make three steps; a comparison adds the fourth.
    Steps steps(showProgress, o.Compare ? 4 : 3);
    const auto delay = o.Progress ? std::chrono::milliseconds(0) : std::chrono::milliseconds(500);
    const std::vector<std::string> run = RunArguments(o);
    const std::vector<std::string> size = SizeArguments(o);
    std::vector<Piece> figures;
    std::vector<Piece> files;

    // The run: its texts and figures from one pass of the solver.
    steps.Start("the run, N x M = " + std::to_string(o.Grid.SpaceSteps) + " x " + std::to_string(o.Grid.TimeSteps));
    solver::SolverState s;
    // The inputs go into s first, because the description and the layer texts below are built from
    // it.
    solver::StoreInputs(s, o.SigmaText, o.AuxText, separator);
    const analysis::RunParameters parameters = RunParametersOf(o, separator);
    const analysis::Json description = analysis::DescribeRun(ProgramName, parameters, s);
    const std::string comments = analysis::HeaderComments(description);
    // All four files stay open for the whole run, since each layer is written to them as it
    // finishes. They are declared before the layer texts that write to them, and so outlive them.
    TextFile csv(folder / "run.csv"), json(folder / "run.json"), errors(folder / "errors.csv"),
        iterations(folder / "iterations.csv");
    const auto csvText = MakeLayerText(OutputFormat::Csv, s, separator, csv.Out(), comments);
    const auto jsonText =
        MakeLayerText(OutputFormat::Json, s, separator, json.Out(), analysis::JsonArrayHead(description, "layers"));
    const auto errorsText = MakeLayerText(OutputFormat::Errors, s, separator, errors.Out(), comments);
    const auto iterationsText = MakeLayerText(OutputFormat::Iterations, s, separator, iterations.Out(), comments);
    // Each figure gets its own copy of the options, differing from o only in format and target
    // path. The paths lie in the temporary folder, while the commands listed further down name the
    // bare files.
    Options solutionOptions = o;
    solutionOptions.Format = OutputFormat::Csv;
    solutionOptions.Figure = FigureTarget{folder / "solution.png", FigureFormat::Png};
    solutionOptions.AnimationPath = folder / "animation.gif";
    Options errorsOptions = o;
    errorsOptions.Format = OutputFormat::Errors;
    errorsOptions.Figure = FigureTarget{folder / "errors.png", FigureFormat::Png};
    Options iterationsOptions = o;
    iterationsOptions.Format = OutputFormat::Iterations;
    iterationsOptions.Figure = FigureTarget{folder / "iterations.png", FigureFormat::Png};
    LayerFigures solutionFigures(solutionOptions), errorsFigures(errorsOptions), iterationsFigures(iterationsOptions);
    // One column per pixel of the scaled width, with one more to cover a fraction: 801 at scale
    // 1.5 is 1201.5, cut to 1201, plus 1 makes 1202.
    const int columns = static_cast<int>(o.ChartWidth * o.Scale) + 1;
    // Set by the layer callback when it meets the final layer, and used only by the comparison.
    std::optional<LastLayer> last;
    {
        // The enclosing block destroys the progress line, and so erases it, before anything else
        // is written to stderr.
        Progress progress(STDERR_FILENO, showProgress, delay, {o.Grid});
        solver::StreamComputation(
            s, o.Grid,
            [&](const solver::FinishedLayer& layer) {
                // One finished layer goes to each text and figure in turn, so nothing has to be
                // computed twice or stored whole for a later pass. The signal check comes last,
                // and its exception leaves through the solver.
                csvText->Layer(layer);
                jsonText->Layer(layer);
                errorsText->Layer(layer);
                solutionFigures.Layer(s, layer);
                errorsFigures.Layer(s, layer);
                iterationsFigures.Layer(s, layer);
                if (layer.Layer == s.TimeSteps)
                    last = KeepLastLayer(s, layer, columns);
                ThrowIfSignalled();
            },
            [&](std::int32_t layer, std::int32_t iteration, double change, double residual) {
                // Only the two iteration pieces need the change and residual of each iteration;
                // the others work from finished layers.
                iterationsText->Iteration(layer, iteration, change, residual);
                iterationsFigures.Iteration(layer, iteration, change, residual);
            },
            [&, tick = progress.SolverTick()](std::int32_t layer, std::int32_t iteration) {
                // This callback is needed even with the progress line off: the JSON text takes
                // each tick, and a signal is noticed within a long layer. The progress tick is
                // empty when disabled, so it is tested before the call.
                jsonText->Tick(layer, iteration);
                if (tick)
                    tick(layer, iteration);
                ThrowIfSignalled();
            });
    }
    // Finish comes before Close because the texts write through the files' writers, which must
    // still be open for whatever ends each text.
    for (const auto& text : {csvText.get(), jsonText.get(), errorsText.get(), iterationsText.get()})
        text->Finish();
    for (TextFile* file : {&csv, &json, &errors, &iterations})
        file->Close();
    // Drawing can take a while and the deferral holds signals back, so they are checked before
    // each export here and below.
    ThrowIfSignalled();
    ExportFigure(solutionFigures.MakeFigure(separator), solutionOptions, separator);
    ThrowIfSignalled();
    ExportFigure(errorsFigures.MakeFigure(separator), errorsOptions, separator);
    ThrowIfSignalled();
    ExportFigure(iterationsFigures.MakeFigure(separator), iterationsOptions, separator);
    ThrowIfSignalled();
    ExportAnimation(solutionFigures.MakeAnimation(separator), solutionOptions, separator);
    // Passed only to the animation's command, and only when the rate differs from the default.
    const std::vector<std::string> fps =
        o.FramesPerSecond != Options().FramesPerSecond
            ? std::vector<std::string>{"--fps", std::to_string(o.FramesPerSecond)}
            : std::vector<std::string>{};
    // The figures appear in the index in the order they are pushed. Chosen times go only into the
    // commands for the solution and the iterations; the errors are drawn per layer and take none.
    figures.push_back({"solution.png", "The solution: u against x, the reference dashed",
                       CommandText(Joined({run, TimesArguments(o), {"--plot", "solution.png"}, size}))});
    figures.push_back({"errors.png", "The errors against the reference, per layer",
                       CommandText(Joined({run, {"--format", "errors", "--plot", "errors.png"}, size}))});
    figures.push_back(
        {"iterations.png", "Each layer's largest change and residual per iteration",
         CommandText(Joined({run, {"--format", "iterations"}, TimesArguments(o), {"--plot", "iterations.png"}, size}))});
    figures.push_back({"animation.gif", "The layers over time",
                       CommandText(Joined({run, {"--animate", "animation.gif"}, fps, size}))});
    // The CSV commands ask for --header-comments because the files above were started with those
    // comments; the JSON carries the description in its head and needs no such option.
    files.push_back({"run.csv", "every layer and node",
                     CommandText(Joined({run, {"--format", "csv", "--header-comments"}})) + " > run.csv"});
    files.push_back({"run.json", "the run and its parameters", CommandText(Joined({run, {"--format", "json"}})) +
                                                                   " > run.json"});
    files.push_back({"errors.csv", "the errors of every layer",
                     CommandText(Joined({run, {"--format", "errors", "--header-comments"}})) + " > errors.csv"});
    files.push_back({"iterations.csv", "every iteration's largest change and residual",
                     CommandText(Joined({run, {"--format", "iterations", "--header-comments"}})) + " > iterations.csv"});

    // The study.
    steps.Start("the grid study, " + std::to_string(o.Refinements) + " grids");
    std::vector<analysis::StudyRow> rows;
    {
        // Gets all the study's grids at once, so the estimate covers the whole study; StartGrid
        // then tells it which one is running.
        Progress progress(STDERR_FILENO, showProgress, delay, analysis::StudyGrids(parameters));
        rows = analysis::RunStudy(parameters, s,
                                  {[&progress](int k) { progress.StartGrid(k); },
                                   [tick = progress.SolverTick()](std::int32_t layer, std::int32_t iteration) {
                                       if (tick)
                                           tick(layer, iteration);
                                       ThrowIfSignalled();
                                   },
                                   ThrowIfSignalled});
    }
    Options studyOptions = o;
    studyOptions.Format = OutputFormat::Study;
    studyOptions.Figure = FigureTarget{folder / "study.png", FigureFormat::Png};
    ThrowIfSignalled();
    ExportFigure(MakeStudyFigure(rows, studyOptions), studyOptions, separator);
    const analysis::Json studyDescription = analysis::DescribeStudy(ProgramName, parameters, s);
    {
        // WriteStudy takes no description, so the header comments are put in front by hand,
        // whereas WriteStudyJson receives the description itself.
        TextFile file(folder / "study.csv");
        file.Out().Append(analysis::HeaderComments(studyDescription));
        WriteStudy(rows, file.Out());
        file.Close();
        TextFile jsonFile(folder / "study.json");
        WriteStudyJson(rows, studyDescription, jsonFile.Out());
        jsonFile.Close();
    }
    // The aligned text is kept for index.html and the Markdown for index.md; the LaTeX table is
    // only written, its text being unused.
    const std::string studyText = StudyTableText(rows, TableStyle::Text, folder / "study.txt");
    const std::string studyMarkdown = StudyTableText(rows, TableStyle::Markdown, folder / "study.md");
    StudyTableText(rows, TableStyle::Latex, folder / "study.tex");
    const std::vector<std::string> study = Joined({run, StudyArguments(o)});
    // The redirection discards what the command prints on stdout, leaving just the picture.
    figures.push_back({"study.png", "The grid study: the errors at t = 2 against h",
                       CommandText(Joined({study, {"--plot", "study.png"}, size})) + " > /dev/null"});
    files.push_back({"study.csv", "the study's errors and orders",
                     CommandText(Joined({study, {"--header-comments"}})) + " > study.csv"});
    files.push_back({"study.txt", "the same, aligned", CommandText(Joined({study, {"--table", "text"}})) + " > study.txt"});
    files.push_back({"study.md", "the same, as a Markdown table",
                     CommandText(Joined({study, {"--table", "markdown"}})) + " > study.md"});
    files.push_back({"study.tex", "the same, as a LaTeX tabular",
                     CommandText(Joined({study, {"--table", "latex"}})) + " > study.tex"});
    files.push_back({"study.json", "the study as JSON",
                     CommandText(Joined({run, {"--format", "study-json", "--refinements", std::to_string(o.Refinements),
                                               "--time-refinement", std::to_string(o.TimeRefinement)}})) +
                         " > study.json"});

    // The second run, drawn against the first at the last layer.
    if (o.Compare) {
        const Options other = ComparedOptions(o);
        steps.Start("the run to compare, " + CompareLabel(other, o.Compare->first));
        // A state of its own for the second run; the first run's curves are already kept in last.
        solver::SolverState s2;
        solver::StoreInputs(s2, other.SigmaText, other.AuxText, separator);
        std::optional<LastLayer> otherLast;
        {
            Progress progress(STDERR_FILENO, showProgress, delay, {other.Grid});
            solver::StreamComputation(
                s2, other.Grid,
                [&](const solver::FinishedLayer& layer) {
                    // Only the final layer is wanted here, so no texts or figures are fed and the
                    // iteration callback is left empty.
                    if (layer.Layer == s2.TimeSteps)
                        otherLast = KeepLastLayer(s2, layer, columns);
                    ThrowIfSignalled();
                },
                {},
                [tick = progress.SolverTick()](std::int32_t layer, std::int32_t iteration) {
                    if (tick)
                        tick(layer, iteration);
                    ThrowIfSignalled();
                });
        }
        const std::string key = o.Compare->first;
        const std::string labels[2] = {CompareLabel(o, key), CompareLabel(other, key)};
        // Both were set when their run reached its final layer; a run stopped earlier has left by
        // an exception and never gets here.
        const LastLayer* layers[2] = {&*last, &*otherLast};
        const graphics::TColor colors[2] = {graphics::clBlue, graphics::clRed};
        Figure both;
        both.Title = "u at t = 2: " + labels[0] + " against " + labels[1] + "; the first run: " + RunTitle(o);
        both.XTitle = "x";
        both.YTitle = "u";
        Figure difference;
        difference.Title = "u - y at t = 2: " + labels[0] + " against " + labels[1] + "; the first run: " + RunTitle(o);
        difference.XTitle = "x";
        difference.YTitle = "u - y (u minus the reference)";
        // Each run brings its own reference curve, in the run's colour and without a label, pushed
        // before its u. The difference needs no reference, being already measured against it.
        for (int k = 0; k < 2; ++k) {
            both.Lines.push_back({"", colors[k], false, true, 2, layers[k]->Y.X, layers[k]->Y.Y});
            both.Lines.push_back({labels[k], colors[k], false, false, 1, layers[k]->U.X, layers[k]->U.Y});
            difference.Lines.push_back(
                {labels[k], colors[k], false, false, 1, layers[k]->Difference.X, layers[k]->Difference.Y});
        }
        // Has a label but no points: it names the two unlabelled reference curves once instead of
        // once per run.
        both.Lines.push_back({"reference", graphics::clBlack, false, true, 2, {}, {}});
        Options compareOptions = o;
        compareOptions.Figure = FigureTarget{folder / "compare.png", FigureFormat::Png};
        ThrowIfSignalled();
        ExportFigure(both, compareOptions, separator);
        compareOptions.Figure = FigureTarget{folder / "compare-error.png", FigureFormat::Png};
        ThrowIfSignalled();
        ExportFigure(difference, compareOptions, separator);
        // The empty command marks a piece that only the report makes, and the index then prints
        // none for it.
        figures.push_back({"compare.png", "u at t = 2: " + labels[0] + " against " + labels[1], ""});
        figures.push_back({"compare-error.png", "u - y at t = 2: " + labels[0] + " against " + labels[1], ""});
    }

    steps.Start("the index");
    const std::string title = "Report: " + RunTitle(o);
    const std::string parameterText = ParameterLines(description);
    const std::string orders = OrdersSentence(rows);
    // The comparison goes in as one quoted key=value argument, since a sigma expression may hold
    // spaces or other characters the shell would act on.
    std::string reportCommand = CommandText(Joined({run, {"--report", *o.ReportFolder}}));
    if (o.Compare)
        reportCommand += " --compare " + ShellQuoted(o.Compare->first + "=" + o.Compare->second);
    const std::string madeBy = "Made by `" + reportCommand + "`; each figure above comes with the command that "
                                                           "draws it alone.";
    // Both pages come from the same lists and differ in the study table's style; the closing line
    // with the report's own command goes only into the Markdown page.
    WriteText(folder / "index.md",
              IndexMarkdown(title, parameterText, figures, files, orders, studyMarkdown) + "\n" + madeBy + "\n");
    WriteText(folder / "index.html", IndexHtml(title, parameterText, figures, files, orders, studyText));
    // The last point at which a signal still discards the report; after Commit the folder stays
    // whatever follows.
    ThrowIfSignalled();
    folder.Commit();
    return folder.Final("index.html");
}

}  // namespace cli
