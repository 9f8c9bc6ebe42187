#include "solver/table.h"

#include <algorithm>

namespace solver {

void Table::Resize(std::size_t rows, std::size_t cols) {
    if (rows == rows_ && cols == cols_)
        return;
    if (rows == rows_) {  // columns added or dropped at the end: the block keeps its layout
        cells_.resize(rows * cols);
        cols_ = cols;
        return;
    }
    std::vector<double> cells(rows * cols, 0.0);
    const std::size_t keepRows = std::min(rows, rows_);
    const std::size_t keepCols = std::min(cols, cols_);
    for (std::size_t n = 0; n < keepCols; ++n)
        std::copy_n(cells_.begin() + n * rows_, keepRows, cells.begin() + n * rows);
    cells_.swap(cells);
    rows_ = rows;
    cols_ = cols;
}

}  // namespace solver
