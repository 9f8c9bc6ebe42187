#include "application.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>

#include "platform/forms/font_preload.h"
#include "platform/forms/graphics.h"
#include "platform/rtl/display_message.h"
#include "platform/rtl/exception.h"

namespace forms {

namespace {

Application* instance = nullptr;

}  // namespace

std::string ApplicationTitleFromPath(std::string_view path) {
    if (const auto slash = path.find_last_of('/'); slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    if (const auto dot = path.find('.'); dot != std::string_view::npos)
        path = path.substr(0, dot);
    const QString name = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    if (name.isEmpty())
        return {};
    // The first character is kept as it is, surrogate pair and all.
    const qsizetype first = name.front().isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return (name.left(first) + name.mid(first).toLower()).toStdString();
}

// The fonts' start-up work begins before Qt's application object and goes on beside the making of
// the first forms (font_preload.h).
Application::Application(int& argc, char** argv)
    : fonts_(std::make_unique<FontPreload>()), qt_(std::make_unique<QApplication>(argc, argv)) {
    fonts_->ApplicationReady();
    instance = this;
    // The loop ends when the main form closes, not when the last window does: an error box
    // closing while the main form is hidden must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Every widget starts from the forms' default font (a form's, until it sets its own), the
    // error box included: the desktop's own default face is then never loaded at all.
    QApplication::setFont(ToQFont(TFont{}));
    title_ = ApplicationTitleFromPath(QCoreApplication::applicationFilePath().toStdString());
}

Application::~Application() {
    fonts_.reset();  // the thread may still be filling Qt's font database
    forms_.clear();
    mainForm_ = nullptr;
    qt_.reset();
    if (instance == this)
        instance = nullptr;
}

Application* Application::Instance() { return instance; }

void Application::ShowException(const std::exception& e) {
    const auto* ours = dynamic_cast<const rtl::Exception*>(&e);
    const std::string text = rtl::MessageForDisplay(ours ? std::string_view(ours->Message()) : e.what());
    if (display_)
        display_(text, title_);
    else
        ShowMessageBox(text, title_);
}

void Application::ShowMessageBox(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

int Application::Run() {
    if (mainForm_)
        mainForm_->Show();
    return QApplication::exec();
}

void Application::Terminate() { QCoreApplication::quit(); }

void HandleException(const std::exception& e) {
    if (Application* application = Application::Instance())
        application->ShowException(e);
    else
        std::fprintf(stderr, "%s\n", rtl::MessageForDisplay(e.what()).c_str());
}

}  // namespace forms
