#pragma once
// Helpers of the window tests: a recorder in place of the modal error box, and a program's main
// window with its own SolverState, shown and active as after start-up.

#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "app/unit1.h"
#include "app/window_description.h"
#include "platform/forms/application.h"
#include "solver/solver_state.h"

namespace app_test {

struct ShownError {
    std::string Text;
    std::string Caption;
};

// While it lives, failures are recorded instead of shown in a message box.
class ErrorRecorder {
public:
    ErrorRecorder() {
        forms::Application::Instance()->SetErrorDisplay([this](const std::string& text, const std::string& caption) {
            Shown.push_back({text, caption});
        });
    }
    ~ErrorRecorder() { forms::Application::Instance()->SetErrorDisplay({}); }
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;

    std::vector<ShownError> Shown;
};

struct Program {
    explicit Program(const app::WindowDescription& description, bool show = true)
        : Form(std::make_unique<app::TForm1>(description, State)) {
        if (show) {
            Form->Show();
            Form->Widget()->activateWindow();
            [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(Form->Widget());
        }
    }
    solver::SolverState State;
    std::unique_ptr<app::TForm1> Form;
};

}  // namespace app_test
