#include "decimal_separator.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace rtl {

char LocaleDecimalSeparator() {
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
