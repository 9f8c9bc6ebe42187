#pragma once
// A failure's message as the error display shows it: a message whose last character sorts after
// '.' (a letter or a digit, but not ')' or an apostrophe) gets a full stop;
// an empty one, or one ending in '.', ')' and the like, is shown as it is.
// "Floating point overflow" -> "Floating point overflow."; "List index out of bounds (6)" unchanged.
// The window's error box and the command-line companion's stderr line both use it.

#include <string>
#include <string_view>

namespace rtl {

std::string MessageForDisplay(std::string_view message);

}  // namespace rtl
