/*
 * Shows text through a QLabel that can also draw its own false bold. ApplyFont decides whether the
 * chosen face lacks a bold; if so, it takes the bold off the widget's font and tells LabelWidget
 * to paint the text twice. Otherwise QLabel paints as usual.
 */
#include "platform/forms/label.h"

#include <QLabel>
#include <QPainter>
#include <QStyle>

#include "platform/forms/form.h"

namespace forms {

namespace {

class LabelWidget final : public QLabel {
public:
    explicit LabelWidget(QWidget* parent) : QLabel(parent) {
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setTextFormat(Qt::PlainText);
    }

    void SetEmboldened(bool emboldened) {
        emboldened_ = emboldened;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!emboldened_) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        const QRect r = contentsRect();
        // The second pass is shifted one pixel right, which thickens upright strokes. It goes
        // through the style, so a disabled label still gets its disabled look.
        for (const int dx : {0, 1})
            style()->drawItemText(&painter, r.translated(dx, 0), static_cast<int>(alignment()), palette(), isEnabled(),
                                  text(), foregroundRole());
    }

private:
    bool emboldened_ = false;
};

}  // namespace

TLabel::TLabel(TForm& owner, std::string name) : TControl(owner, std::move(name)) {
    SetTabStop(false);
    AttachWidget(new LabelWidget(owner.Widget()));
}

std::string TLabel::Caption() const { return static_cast<QLabel*>(Widget())->text().toStdString(); }

void TLabel::SetCaption(std::string_view caption) {
    static_cast<QLabel*>(Widget())->setText(QString::fromUtf8(caption));
}

void TLabel::ApplyFont(QWidget& widget, const TFont& font) {
    TControl::ApplyFont(widget, font);
    QFont face = widget.font();
    // Must be worked out before bold is cleared below, since afterwards face.bold() is false.
    const bool emboldened = face.bold() && !HasBoldFace(face);
    if (emboldened) {
        // Asked for the face's own weight, so that the font engine never emboldens it a second time.
        face.setBold(false);
        widget.setFont(face);
    }
    // Passed on when false too, so that a later font with a real bold ends the double drawing.
    static_cast<LabelWidget&>(widget).SetEmboldened(emboldened);
}

}  // namespace forms
