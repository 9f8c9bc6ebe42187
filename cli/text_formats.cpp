#include "cli/text_formats.h"

#include <cstddef>

namespace cli {

void ForEachTableLayer(const solver::SolverState& s, const solver::LayerObserver& onLayer) {
    // A table's cells lie layer by layer, so a layer's nodes are one contiguous column.
    const std::size_t nodes = s.U.Rows();
    for (std::size_t n = 0; n < s.U.Cols(); ++n)
        onLayer({static_cast<std::int32_t>(n), {s.U.Column(n), nodes}, {s.Y.Column(n), nodes}});
}

}  // namespace cli
