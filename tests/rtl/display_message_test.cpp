// The error display's full stop, which the window's message box and lumbra-cli's stderr share.

#include <gtest/gtest.h>

#include "platform/rtl/display_message.h"

namespace {

TEST(MessageForDisplay, FullStopOnlyAfterACharacterThatSortsAfterIt) {
    const struct {
        const char* Message;
        const char* Shown;
    } cases[] = {
        {"Floating point overflow", "Floating point overflow."},
        {"'' is not a valid floating point value", "'' is not a valid floating point value."},
        {"List index out of bounds (6)", "List index out of bounds (6)"},
        {"Layer 7", "Layer 7."},  // a digit sorts after '.'
        {"ends in a quote'", "ends in a quote'"},
        {"already.", "already."},
        {"slash/", "slash/."},  // '/' is the character right after '.'
        {"minus-", "minus-"},   // '-' the one right before
        {"", ""},
        {"\xF1\xF7\xE5\xF2", "\xF1\xF7\xE5\xF2."},  // a Windows-1251 word: bytes above 0x7F
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtl::MessageForDisplay(c.Message), c.Shown) << c.Message;
}

}  // namespace
