/*
 * Backs a TButton with a Qt push button whose clicked signal leads to Click(), which runs OnClick
 * under Dispatch, so a std::exception from the handler ends at the error display.
 */
#include "platform/forms/button.h"

#include <QKeyEvent>
#include <QPushButton>

#include "platform/forms/application.h"
#include "platform/forms/form.h"

namespace forms {

namespace {

class PushButton final : public QPushButton {
public:
    // With autoDefault off, QPushButton itself leaves Enter alone, hence the override below.
    explicit PushButton(QWidget* parent) : QPushButton(parent) { setAutoDefault(false); }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        // The keypad's Enter carries KeypadModifier, so that bit is masked out; Ctrl+Enter still
        // goes to the base class.
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        if (enter && mods == Qt::NoModifier) {
            e->accept();
            click();
            return;
        }
        QPushButton::keyPressEvent(e);
    }
};

}  // namespace

TButton::TButton(TForm& owner, std::string name) : TControl(owner, std::move(name)) {
    auto* button = new PushButton(owner.Widget());
    QObject::connect(button, &QPushButton::clicked, button, [this] { Click(); });
    AttachWidget(button);
}

std::string TButton::Caption() const { return static_cast<QPushButton*>(Widget())->text().toStdString(); }

void TButton::SetCaption(std::string_view caption) {
    static_cast<QPushButton*>(Widget())->setText(QString::fromUtf8(caption));
}

void TButton::Click() {
    if (OnClick)
        Dispatch([this] { OnClick(this); });
}

}  // namespace forms
