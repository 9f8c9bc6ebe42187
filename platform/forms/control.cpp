/*
 * Holds a control's state in fields and mirrors it into a Qt widget once there is one. The
 * property setters store the value first and touch the widget only if it exists, so a control can
 * be set up beforehand; AttachWidget then replays what was stored. Changes of tab order or tab
 * stop also make the owning form rebuild its focus chain.
 */
#include "platform/forms/control.h"

#include <QPalette>

#include "platform/forms/form.h"

namespace forms {

TControl::TControl(TForm& owner, std::string name) : owner_(owner), name_(std::move(name)) {}

TControl::~TControl() { delete widget_; }

void TControl::AttachWidget(QWidget* widget) {
    widget_ = widget;
    if (widget_->parentWidget() != owner_.Widget())
        widget_->setParent(owner_.Widget());
    widget_->setObjectName(QString::fromStdString(name_));
    widget_->setGeometry(left_, top_, width_, height_);
    widget_->setEnabled(enabled_);
    // Font and colour are replayed only if they were set; otherwise the widget goes on inheriting
    // from its parent.
    if (font_)
        SetFont(*font_);
    if (color_)
        SetColor(*color_);
    SetCursor(cursor_);
    ApplyFocusPolicy();
    // A child of a widget that is already on screen stays hidden until shown explicitly.
    widget_->setVisible(visible_);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (widget_)
        widget_->setGeometry(left, top, width, height);
}

void TControl::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (widget_)
        widget_->setEnabled(enabled);
}

void TControl::SetVisible(bool visible) {
    visible_ = visible;
    if (widget_)
        widget_->setVisible(visible);
}

void TControl::SetTabOrder(int order) {
    tabOrder_ = order;
    owner_.TabOrderChanged();
}

void TControl::SetTabStop(bool tabStop) {
    tabStop_ = tabStop;
    ApplyFocusPolicy();
    owner_.TabOrderChanged();
}

// A widget whose policy is NoFocus is left alone, so this never makes an unfocusable one take the
// focus. With tabStop_ false the others still accept a click, and only Tab passes them by.
void TControl::ApplyFocusPolicy() {
    if (widget_ && widget_->focusPolicy() != Qt::NoFocus)
        widget_->setFocusPolicy(tabStop_ ? Qt::StrongFocus : Qt::ClickFocus);
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    if (widget_)
        ApplyFont(*widget_, font);
}

void TControl::ApplyFont(QWidget& widget, const TFont& font) { forms::ApplyFont(widget, font); }

void TControl::SetColor(TColor color) {
    color_ = color;
    if (widget_)
        ApplyColor(*widget_, ToQColor(color));
}

void TControl::ApplyColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, color);
    widget.setPalette(palette);
    // Without this Qt does not fill a plain child widget with its Window colour.
    widget.setAutoFillBackground(true);
}

void TControl::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    if (!widget_)
        return;
    // Unsetting lets the parent's pointer show through, which setting an arrow would hide.
    if (cursor == TCursor::crDefault)
        widget_->unsetCursor();
    else
        widget_->setCursor(ToCursorShape(cursor));
}

bool TControl::Focused() const { return widget_ && widget_->hasFocus(); }

void TControl::SetFocus() {
    if (widget_)
        widget_->setFocus(Qt::OtherFocusReason);
}

}  // namespace forms
