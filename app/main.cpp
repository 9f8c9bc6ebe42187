// The entry of both programs; LUMBRA_DOTRELL picks Dotrell's window description.
//
// Start-up: the application object, then the main window (FormCreate runs inside its creation),
// then the message loop until the window is closed. The window is destroyed with the application
// object, and only then does the solver state go: it is declared first, so it ends last.

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/main_icon.h"
#include "app/unit1.h"
#include "app/window_description.h"
#include "platform/forms/application.h"
#include "solver/solver_state.h"

#ifdef LUMBRA_DOTRELL
constexpr const char* ProgramName = "Dotrell";
constexpr app::IconStyle Icon = app::IconStyle::Points;
constexpr const char* ChartText =
    "Dotrell's chart holds 6 point series: its graph command stops at the sixth series with a\n"
    "list error, by design.\n";
#else
constexpr const char* ProgramName = "Lumbra";
constexpr app::IconStyle Icon = app::IconStyle::Lines;
constexpr const char* ChartText =
    "Lumbra's chart holds 22 line series: every layer of the numerical solution and of the\n"
    "reference.\n";
#endif

// The usage, for --help: what the window does and the arguments it takes.
std::string HelpText() {
    return std::string("Usage: ") + ProgramName +
           " [--help | --version] [Qt's options, such as -platform NAME]\n"
           "\n"
           "Opens the window of the nonlinear heat-conduction exercise: type sigma into the first field\n"
           "and any number into the second, press \"счет\" (compute), then \"graph\": the layers go onto\n"
           "the chart, and a report of both tables is written.\n" +
           ChartText +
           "\n"
           "  -h, --help   this text, without opening the window\n"
           "  --version    the program's name and version, without opening the window\n"
           "\n"
           "lumbra-cli runs the same computation without a window: lumbra-cli --help.\n";
}

// Writes text to stdout; the exit status says whether all of it got there.
int Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int main(int argc, char** argv) {
    // Answered before Qt starts, so that asking for the version or the usage needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0)
            return Print(std::string(ProgramName) + " " + LUMBRA_VERSION + "\n");
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return Print(HelpText());
    }
    solver::SolverState SolverState;  // all zero, every array empty, until the first compute command
    forms::Application Application(argc, argv);
    QApplication::setWindowIcon(app::MainIcon(Icon));
    // The name of the installed desktop entry: task bars and docks match the window to it.
    QGuiApplication::setDesktopFileName(LUMBRA_DESKTOP_FILE_NAME);
#ifdef LUMBRA_DOTRELL
    const app::WindowDescription& description = app::DotrellWindow();
#else
    const app::WindowDescription& description = app::LumbraWindow();
#endif
    Application.CreateForm<app::TForm1>(description, SolverState);
    return Application.Run();
}
