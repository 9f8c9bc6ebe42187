/*
 * Converts the two input texts in order, so a failure in the first leaves both fields untouched.
 */
#include "solver/compute_command.h"

#include "platform/rtl/text_to_float.h"

namespace solver {

void StoreInputs(SolverState& s, std::string_view sigmaText, std::string_view auxText, char decimalSeparator) {
    s.Sigma = rtl::TextToFloat(sigmaText, decimalSeparator);
    s.AuxValue = rtl::TextToFloat(auxText, decimalSeparator);
}

}  // namespace solver
