#include "platform/rtl/checked_math.h"

// Kept out of line so that the fast path of every checked operation stays small.
namespace rtl {

void RaiseZeroDivide() { throw EZeroDivide(); }
void RaiseInvalidOp() { throw EInvalidOp(); }
void RaiseOverflow() { throw EOverflow(); }

}  // namespace rtl
