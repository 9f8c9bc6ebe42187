#include "platform/rtl/display_message.h"

namespace rtl {

std::string MessageForDisplay(std::string_view message) {
    std::string shown(message);
    // Compared as unsigned bytes, so a Windows-1251 letter (0xC0 and up) counts as after '.'.
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) > static_cast<unsigned char>('.'))
        shown += '.';
    return shown;
}

}  // namespace rtl
