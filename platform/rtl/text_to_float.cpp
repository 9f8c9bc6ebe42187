#include "text_to_float.h"

// Being written.
