#include "label.h"

#include <QLabel>

#include "form.h"

namespace forms {

TLabel::TLabel(TForm& owner, std::string name) : TControl(owner, std::move(name)) {
    auto* label = new QLabel(owner.Widget());
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    SetTabStop(false);
    AttachWidget(label);
}

std::string TLabel::Caption() const { return static_cast<QLabel*>(Widget())->text().toStdString(); }

void TLabel::SetCaption(std::string_view caption) {
    static_cast<QLabel*>(Widget())->setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
}

}  // namespace forms
