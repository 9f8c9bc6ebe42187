#include "platform/rtl/decimal_separator.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace rtl {

namespace {

// The name that decides LC_NUMERIC: LC_ALL, else LC_NUMERIC, else LANG, the first that is set and
// not empty, as setlocale reads them.
const char* NumericLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"})
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0')
            return value;
    return "";
}

}  // namespace

char LocaleDecimalSeparator() {
    // The C and POSIX locales (C.UTF-8 included) always use '.': no locale data needs loading.
    const char* name = NumericLocaleName();
    if (*name == '\0' || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
        std::strncmp(name, "C.", 2) == 0)
        return '.';
    // A locale object of our own, built from the environment as the user set it: the process's
    // current locale may have been changed by anyone (a GUI toolkit sets it at start-up).
    locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, locale);
    const char separator = radix != nullptr && std::strlen(radix) == 1 ? radix[0] : '.';
    freelocale(locale);
    return separator;
}

}  // namespace rtl
