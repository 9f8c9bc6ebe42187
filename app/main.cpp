// The entry of both programs; LUMBRA_DOTRELL picks Dotrell's window description.
//
// Start-up: the application object, then the main window (FormCreate runs inside its creation),
// then the message loop until the window is closed. The window is destroyed with the application
// object, and only then does the solver state go: it is declared first, so it ends last.

#include <QApplication>

#include "app/main_icon.h"
#include "app/unit1.h"
#include "app/window_description.h"
#include "platform/forms/application.h"
#include "solver/solver_state.h"

int main(int argc, char** argv) {
    solver::SolverState SolverState;  // all zero, every array empty, until the first compute command
    forms::Application Application(argc, argv);
    QApplication::setWindowIcon(app::MainIcon());
#ifdef LUMBRA_DOTRELL
    const app::WindowDescription& description = app::DotrellWindow();
#else
    const app::WindowDescription& description = app::LumbraWindow();
#endif
    Application.CreateForm<app::TForm1>(description, SolverState);
    return Application.Run();
}
