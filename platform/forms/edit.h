#pragma once
// A one-line input field.
//
// OnKeyPress sees every character typed into the field before the field does: printable ones as
// they are (a character beyond ASCII as the first byte of its UTF-8 form, so that no ASCII test
// matches it), Backspace as 8, Enter as 13, Esc as 27, Ctrl+A..Ctrl+Z as 1..26. Setting Key to 0
// swallows the character: the text and the caret stay as they were. Keys that type nothing
// (Delete, arrows, Home, End) and Tab, which moves the focus, are not seen; neither is text that
// arrives otherwise, as by the context menu's Paste.

#include <functional>
#include <string>
#include <string_view>

#include "platform/forms/control.h"

class QKeyEvent;

namespace forms {

enum TShiftFlag : unsigned { ssShift = 1u, ssAlt = 2u, ssCtrl = 4u };
using TShiftState = unsigned;  // TShiftFlag bits

using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
// Key is the key's Qt::Key code; it reports, it cannot change what the key does.
using TKeyEvent = std::function<void(TObject* Sender, int& Key, TShiftState Shift)>;

class TEdit : public TControl {
public:
    static constexpr std::string_view StaticClassName = "TEdit";
    std::string_view ClassName() const override { return StaticClassName; }
    TEdit(TForm& owner, std::string name);

    std::string Text() const;
    void SetText(std::string_view text);
    void Clear() { SetText({}); }

    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown;

protected:
    void ApplyColor(QWidget& widget, const QColor& color) override;  // the field's own background

private:
    friend class EditWidget;
    bool KeyPressed(QKeyEvent& e);  // true: the event is consumed
};

}  // namespace forms
