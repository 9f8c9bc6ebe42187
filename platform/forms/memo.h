#pragma once
// A multi-line text area whose lines are an rtl::TStrings. While hidden it has no widget at all:
// the lines live in Lines alone, however many there are. Made visible, it gets its widget and
// shows the lines as they are at that moment; later changes appear when it is shown again.

#include <string>
#include <string_view>

#include "platform/forms/control.h"
#include "platform/rtl/tstrings.h"

namespace forms {

class TMemo : public TControl {
public:
    static constexpr std::string_view StaticClassName = "TMemo";
    std::string_view ClassName() const override { return StaticClassName; }
    TMemo(TForm& owner, std::string name);

    rtl::TStrings Lines;
    void Clear() { Lines.Clear(); }

    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle style) { scrollBars_ = style; }

    void SetVisible(bool visible) override;

private:
    TScrollStyle scrollBars_ = TScrollStyle::ssNone;
};

}  // namespace forms
