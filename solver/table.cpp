#include "table.h"

#include <algorithm>

namespace solver {

void Table::Resize(std::size_t rows, std::size_t cols) {
    if (rows == rows_ && cols == cols_)
        return;
    if (cols == cols_) {  // rows added or dropped at the end: the block keeps its layout
        cells_.resize(rows * cols);
        rows_ = rows;
        return;
    }
    std::vector<double> cells(rows * cols, 0.0);
    const std::size_t keepRows = std::min(rows, rows_);
    const std::size_t keepCols = std::min(cols, cols_);
    for (std::size_t j = 0; j < keepRows; ++j)
        std::copy_n(cells_.begin() + j * cols_, keepCols, cells.begin() + j * cols);
    cells_.swap(cells);
    rows_ = rows;
    cols_ = cols;
}

}  // namespace solver
