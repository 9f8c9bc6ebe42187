#pragma once
// A line of text drawn straight on the form: no background of its own, never a tab stop.
// A bold font whose face has no bold (the chancery substitute has only its one italic) is
// emboldened by drawing the text a second time one pixel to the right, as a classic desktop
// emboldens such a face, so that the label looks bold wherever it runs.

#include <string>
#include <string_view>

#include "platform/forms/control.h"

namespace forms {

class TLabel : public TControl {
public:
    static constexpr std::string_view StaticClassName = "TLabel";
    std::string_view ClassName() const override { return StaticClassName; }
    TLabel(TForm& owner, std::string name);

    std::string Caption() const;
    void SetCaption(std::string_view caption);

protected:
    void ApplyFont(QWidget& widget, const TFont& font) override;
};

}  // namespace forms
