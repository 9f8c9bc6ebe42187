/*
 * Ties a top-level Qt window to the list of controls it owns. Bounds are stored as outer sizes and
 * turned into a client size by taking off a frame, at first usually the design frame and, on first
 * activation, the real one if it differs. FormWidget reports activation and closing back to the
 * form, and closing the main form terminates the application. The focus chain is rebuilt from the
 * control list whenever that list or a tab setting changes.
 */
#include "platform/forms/form.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMargins>
#include <QPalette>
#include <QWindow>

#include <algorithm>

#include "platform/forms/application.h"

namespace forms {

namespace {

// The frame the descriptions' outer sizes were drawn for: left, top (caption and border), right, bottom.
const QMargins DesignFrame(4, 23, 4, 4);

}  // namespace

namespace detail {

class FormWidget final : public QWidget {
public:
    explicit FormWidget(TForm& form) : form_(form) {}

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowActivate)
            form_.Activated();
        return QWidget::event(e);
    }
    void closeEvent(QCloseEvent* e) override {
        // Qt's handler runs first, so the close is already accepted when the form reacts.
        QWidget::closeEvent(e);
        form_.Closed();
    }

private:
    TForm& form_;
};

}  // namespace detail

TForm::TForm() : widget_(std::make_unique<detail::FormWidget>(*this)) {}

TForm::~TForm() {
    // Each control deletes its own widget, so this must come before the window goes: the window
    // would delete its child widgets itself, and the controls would then delete them a second
    // time.
    controls_.clear();
    widget_.reset();
}

QWidget* TForm::Widget() const { return widget_.get(); }

std::string TForm::Caption() const { return widget_->windowTitle().toStdString(); }

void TForm::SetCaption(std::string_view caption) { widget_->setWindowTitle(QString::fromUtf8(caption)); }

void TForm::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // For a top-level widget, move() places the frame's corner and resize() sets the client size.
    widget_->move(left, top);
    // Stays null while there is no native window, which makes ApplyClientSize fall back to
    // DesignFrame.
    QMargins frame;
    if (QWindow* window = widget_->windowHandle())
        frame = window->frameMargins();
    ApplyClientSize(frame);
}

void TForm::ApplyClientSize(QMargins frame) {
    if (frame.isNull())
        frame = DesignFrame;
    // With the design frame, an outer 300 x 200 gives 300 - 4 - 4 = 292 by 200 - 23 - 4 = 173.
    // Sizes smaller than the frame end at 0 instead of going negative.
    widget_->resize(std::max(0, width_ - frame.left() - frame.right()),
                    std::max(0, height_ - frame.top() - frame.bottom()));
}

void TForm::SetColor(TColor color) {
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    widget_->setPalette(palette);
    widget_->setAutoFillBackground(true);
}

void TForm::SetFont(const TFont& font) { ApplyFont(*widget_, font); }

TControl& TForm::ControlNamed(std::string_view name) const {
    // The match is exact, case included, and with duplicate names the control made first wins.
    for (const auto& control : controls_)
        if (control->Name() == name)
            return *control;
    throw EComponentError("Form has no component named '" + std::string(name) + "'");
}

void TForm::TabOrderChanged() {
    std::vector<TControl*> stops;
    for (const auto& control : controls_)
        if (control->TabStop() && control->TabOrder() >= 0 && control->Widget())
            stops.push_back(control.get());
    // The sort is stable, so controls with equal TabOrder keep the order in which they were made.
    // Those still at the default of -1, or without a widget, were left out above.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    // Links neighbours pairwise: stops A, B, C give A to B, then B to C. With fewer than two stops
    // nothing is linked.
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1]->Widget(), stops[i]->Widget());
}

void TForm::Show() { widget_->show(); }

void TForm::Close() { widget_->close(); }

bool TForm::Visible() const { return widget_->isVisible(); }

void TForm::DoCreate() {
    if (OnCreate)
        Dispatch([this] { OnCreate(this); });
}

void TForm::Activated() {
    if (activatedOnce_)
        return;
    // Set even if no frame is reported, so later activations never undo a move or resize by the
    // user.
    activatedOnce_ = true;
    // A window manager's frame is known once the window is on screen: keep the outer size.
    if (QWindow* window = widget_->windowHandle();
        window && !window->frameMargins().isNull() && window->frameMargins() != DesignFrame) {
        ApplyClientSize(window->frameMargins());
        widget_->move(left_, top_);
    }
}

void TForm::Closed() {
    if (Application* application = Application::Instance(); application && application->MainForm() == this)
        application->Terminate();
}

}  // namespace forms
