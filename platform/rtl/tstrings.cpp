#include "tstrings.h"

// Being written.
