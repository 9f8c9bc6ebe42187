#pragma once
// Push buttons. Enter, like the space bar, presses the button that holds the focus; no button is
// a form's default or cancel button, so Enter elsewhere and Esc press nothing.

#include <string>
#include <string_view>

#include "platform/forms/control.h"

namespace forms {

class TButton : public TControl {
public:
    static constexpr std::string_view StaticClassName = "TButton";
    std::string_view ClassName() const override { return StaticClassName; }
    TButton(TForm& owner, std::string name);

    std::string Caption() const;
    void SetCaption(std::string_view caption);

    void Click();  // what a press does: OnClick, through the application's dispatch

    TNotifyEvent OnClick;
};

// A button that can carry a picture beside its caption; the programs' one has none.
class TBitBtn : public TButton {
public:
    static constexpr std::string_view StaticClassName = "TBitBtn";
    std::string_view ClassName() const override { return StaticClassName; }
    using TButton::TButton;
};

}  // namespace forms
