#pragma once
// A line of text drawn straight on the form: no background of its own, never a tab stop.

#include <string>
#include <string_view>

#include "control.h"

namespace forms {

class TLabel : public TControl {
public:
    TLabel(TForm& owner, std::string name);

    std::string Caption() const;
    void SetCaption(std::string_view caption);
};

}  // namespace forms
