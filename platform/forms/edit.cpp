/*
 * Lets a form's handlers see a key before the Qt line edit acts on it. EditWidget passes each key
 * press to TEdit::KeyPressed, which runs OnKeyDown, works out the typed character and offers it to
 * OnKeyPress. A true result stops the event there; on false QLineEdit handles the key as usual.
 */
#include "platform/forms/edit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

#include <optional>

#include "platform/forms/application.h"
#include "platform/forms/form.h"

namespace forms {

class EditWidget final : public QLineEdit {
public:
    EditWidget(TEdit& edit, QWidget* parent) : QLineEdit(parent), edit_(edit) {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (!edit_.KeyPressed(*e))
            QLineEdit::keyPressEvent(e);
    }

private:
    TEdit& edit_;
};

namespace {

TShiftState ShiftOf(Qt::KeyboardModifiers mods) {
    TShiftState shift = 0;
    if (mods & Qt::ShiftModifier)
        shift |= ssShift;
    if (mods & Qt::AltModifier)
        shift |= ssAlt;
    if (mods & Qt::ControlModifier)
        shift |= ssCtrl;
    return shift;
}

// The character a key press types, if any, as its key-press code.
std::optional<char> TypedCharacter(const QKeyEvent& e) {
    switch (e.key()) {
    case Qt::Key_Backspace:
        return char(8);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return char(13);
    case Qt::Key_Escape:
        return char(27);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return std::nullopt;
    default:
        break;
    }
    const Qt::KeyboardModifiers mods = e.modifiers();
    // Ctrl+C gives 67 - 65 + 1 = 3, and Ctrl+H gives 8, the same code as Backspace. Ctrl together
    // with Alt is left out because AltGr can arrive that way and then types a real character.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z)
        return char(e.key() - Qt::Key_A + 1);
    const QString text = e.text();
    if (text.isEmpty() || text.front().unicode() < 32 || text.front().unicode() == 127)
        return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    return utf8.front();
}

}  // namespace

TEdit::TEdit(TForm& owner, std::string name) : TControl(owner, std::move(name)) {
    // The widget exists from construction on, so Text and SetText use it without a null check.
    AttachWidget(new EditWidget(*this, owner.Widget()));
}

std::string TEdit::Text() const { return static_cast<QLineEdit*>(Widget())->text().toStdString(); }

void TEdit::SetText(std::string_view text) { static_cast<QLineEdit*>(Widget())->setText(QString::fromUtf8(text)); }

void TEdit::ApplyColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    // A line edit paints its field with Base, not with the Window colour the base class sets.
    palette.setColor(QPalette::Base, color);
    widget.setPalette(palette);
}

bool TEdit::KeyPressed(QKeyEvent& e) {
    if (OnKeyDown) {
        int key = e.key();
        const TShiftState shift = ShiftOf(e.modifiers());
        Dispatch([&] { OnKeyDown(this, key, shift); });
    }
    const std::optional<char> typed = TypedCharacter(e);
    if (!typed || !OnKeyPress)
        return false;
    char key = *typed;
    Dispatch([&] { OnKeyPress(this, key); });
    // An unchanged key goes back to Qt with its original event, so a character of several bytes is
    // inserted whole although the handler saw only the first.
    if (key == *typed)
        return false;
    e.accept();
    // A replacement above 127 is inserted as the Latin-1 character of that value; a control code
    // other than 8 types nothing.
    auto* line = static_cast<QLineEdit*>(Widget());
    // A replacement types its own character instead; the null character types nothing.
    if (key == 8)
        line->backspace();
    else if (static_cast<unsigned char>(key) >= 32 && key != 127)
        line->insert(QString(QChar(static_cast<unsigned char>(key))));
    return true;
}

}  // namespace forms
