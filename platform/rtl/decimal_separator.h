#pragma once
// The decimal separator of the user's locale, as the environment gives it (LC_ALL, then
// LC_NUMERIC, then LANG); '.' when the locale gives none or one that is not a single byte.
// The process's own C locale is neither read nor changed.

namespace rtl {

char LocaleDecimalSeparator();

}  // namespace rtl
