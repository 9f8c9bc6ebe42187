#include "decimal_separator.h"

// Being written.
