// The entry of both programs; LUMBRA_DOTRELL picks Dotrell's window description.
//
// Start-up: the application object, then the main window (FormCreate runs inside its creation),
// then the message loop until the window is closed. The window is destroyed with the application
// object, and only then does the solver state go: it is declared first, so it ends last.

#include <QApplication>

#include <cstdio>
#include <cstring>

#include "app/main_icon.h"
#include "app/unit1.h"
#include "app/window_description.h"
#include "platform/forms/application.h"
#include "solver/solver_state.h"

#ifdef LUMBRA_DOTRELL
constexpr const char* ProgramName = "Dotrell";
#else
constexpr const char* ProgramName = "Lumbra";
#endif

int main(int argc, char** argv) {
    // Answered before Qt starts, so that asking for the version needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", ProgramName, LUMBRA_VERSION);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
    }
    solver::SolverState SolverState;  // all zero, every array empty, until the first compute command
    forms::Application Application(argc, argv);
    QApplication::setWindowIcon(app::MainIcon());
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
