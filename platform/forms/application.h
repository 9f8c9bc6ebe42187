#pragma once
// The application object: one per program. It owns Qt's application, the program's forms and the
// default error display, and runs the message loop until the main form (the first one created)
// is closed.
//
// Every event handler of the forms runs through Dispatch: a failure that leaves a handler (an
// rtl::Exception or any other std::exception) ends there and goes to the error display, which
// shows the message, full-stop rule applied, under the application's title; the loop goes on.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/forms/form.h"

class QApplication;
class QMessageBox;
class QWidget;

namespace forms {

// The title a program file gets: its name without the folder, cut at the first full stop, every
// character after the first in lower case. "LUMBRA.EXE" -> "Lumbra", "/opt/x/DEMO.TEST.EXE" -> "Demo".
std::string ApplicationTitleFromPath(std::string_view path);

// The default error display's box: the error icon, one OK button, the text under the caption.
// The box stays on the screen whatever the text: lines wrap at blanks, a word too wide for a line
// (a pasted field without blanks) keeps its start and its end around an ellipsis, and a text too
// long for the screen keeps its beginning and its end; where anything was left out, the whole text
// is in the box's details.
std::unique_ptr<QMessageBox> MakeErrorBox(const std::string& text, const std::string& caption, QWidget* parent);

class Application {
public:
    // Receives the text as shown (full stop added where due) and the box's caption.
    using ErrorDisplay = std::function<void(const std::string& shownText, const std::string& caption)>;

    Application(int& argc, char** argv);
    ~Application();  // the forms are destroyed first, then Qt's application
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* Instance();

    const std::string& Title() const { return title_; }

    // Replaces the modal message box; an empty display puts the message box back.
    void SetErrorDisplay(ErrorDisplay display) { display_ = std::move(display); }
    void ShowException(const std::exception& e);

    // Creates a form owned by the application; the first one becomes the main form.
    template <class T, class... Args>
    T* CreateForm(Args&&... args) {
        auto form = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = form.get();
        forms_.push_back(std::move(form));
        if (!mainForm_)
            mainForm_ = raw;
        return raw;
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and processes messages until Terminate; returns the exit code, 0.
    int Run();
    void Terminate();

private:
    static void ShowMessageBox(const std::string& text, const std::string& caption);

    std::unique_ptr<QApplication> qt_;
    std::string title_;
    ErrorDisplay display_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
};

// Shows a failure in the application's error display (on stderr if there is no application).
void HandleException(const std::exception& e);

// Runs one event handler; a failure that leaves it is shown, and the caller goes on.
template <class Handler>
void Dispatch(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& e) {
        HandleException(e);
    }
}

}  // namespace forms
