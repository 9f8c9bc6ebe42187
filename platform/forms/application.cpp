#include "platform/forms/application.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "platform/forms/qt_graphics.h"
#include "platform/rtl/display_message.h"
#include "platform/rtl/exception.h"

namespace forms {

namespace {

Application* instance = nullptr;

// Qt reads and writes text as UTF-8 whatever the locale, but X's library converts the window's
// title for WM_NAME, the property that older tools and window managers read, with the character
// type of the C locale. Under the POSIX locale of a fresh machine (no LANG, no LC_*) that is
// ASCII: the title "Задача№4" would reach WM_NAME as its UTF-8 bytes labelled Latin-1. Give the
// character type alone a UTF-8 locale, as later Qt releases do at start; numbers, collation and
// messages keep the locale of the environment. Called once, before any window exists; the only
// other thread then is the X connection's reader, which does not use the locale.
void UseUtf8CharacterType() {
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
        return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "C.utf8");
}

}  // namespace

std::string ApplicationTitleFromPath(std::string_view path) {
    if (const auto slash = path.find_last_of('/'); slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    if (const auto dot = path.find('.'); dot != std::string_view::npos)
        path = path.substr(0, dot);
    const QString name = QString::fromUtf8(path);
    if (name.isEmpty())
        return {};
    // The first character is kept as it is, surrogate pair and all.
    const qsizetype first = name.front().isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return (name.left(first) + name.mid(first).toLower()).toStdString();
}

Application::Application(int& argc, char** argv) : qt_(std::make_unique<QApplication>(argc, argv)) {
    instance = this;
    UseUtf8CharacterType();
    // The loop ends when the main form closes, not when the last window does: an error box
    // closing while the main form is hidden must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Every widget starts from the forms' default font (a form's, until it sets its own), the
    // error box included: the desktop's own default face is then never loaded at all.
    QApplication::setFont(ToQFont(TFont{}));
    title_ = ApplicationTitleFromPath(QCoreApplication::applicationFilePath().toStdString());
}

Application::~Application() {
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

namespace {

// Whether the text, wrapped at blanks to the width, is taller than the height.
bool TallerThan(const QString& text, const QFontMetrics& metrics, int width, int height) {
    constexpr int unbounded = 1 << 24;
    return metrics.boundingRect(QRect(0, 0, width, unbounded), Qt::TextWordWrap, text).height() > height;
}

// The text as the box can show it within width x height pixels (see MakeErrorBox).
QString FitText(const QString& text, const QFontMetrics& metrics, int width, int height) {
    QStringList words = text.split(u' ');
    for (QString& word : words)
        if (metrics.horizontalAdvance(word) > width)
            word = metrics.elidedText(word, Qt::ElideMiddle, width);
    QString fitted = words.join(u' ');
    if (!TallerThan(fitted, metrics, width, height))
        return fitted;
    // The longest start and end of equal length that fit with an ellipsis between them.
    const QChar ellipsis(0x2026);
    qsizetype keep = 0;
    for (qsizetype step = fitted.size() / 2; step > 0; step /= 2)
        while (keep + step <= fitted.size() / 2 &&
               !TallerThan(fitted.left(keep + step) + ellipsis + fitted.right(keep + step), metrics, width, height))
            keep += step;
    return fitted.left(keep) + ellipsis + fitted.right(keep);
}

}  // namespace

std::unique_ptr<QMessageBox> MakeErrorBox(const std::string& text, const std::string& caption, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, QString::fromStdString(caption), QString(),
                                             QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    // A line no wider than a comfortable reading width, nor than half the screen (the box adds its
    // icon and margins, and wraps its text itself once it is wider than that); a text no taller
    // than half the screen.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const int width = std::max(80, std::min(420, area.width() / 2 - 80));
    const int height = std::max(40, area.height() / 2);
    const QString whole = QString::fromStdString(text);
    const QString shown = FitText(whole, QFontMetrics(box->font()), width, height);
    box->setText(shown);
    if (shown != whole)
        box->setDetailedText(whole);
    return box;
}

void Application::ShowMessageBox(const std::string& text, const std::string& caption) {
    const std::unique_ptr<QMessageBox> box = MakeErrorBox(text, caption, QApplication::activeWindow());
    box->setWindowModality(Qt::ApplicationModal);
    box->exec();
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
