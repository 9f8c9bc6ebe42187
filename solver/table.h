#pragma once
// A table of doubles held in one contiguous block: Rows() rows of Cols() entries, row-major.
// T[j][n] reads entry n of row j. Resize keeps every entry that lies inside both the old and the
// new shape and fills the new ones with 0, as the solver's arrays do when they are given a length.

#include <cstddef>
#include <vector>

namespace solver {

class Table {
public:
    std::size_t Rows() const { return rows_; }
    std::size_t Cols() const { return cols_; }
    bool Empty() const { return cells_.empty(); }

    double* operator[](std::size_t row) { return cells_.data() + row * cols_; }
    const double* operator[](std::size_t row) const { return cells_.data() + row * cols_; }

    void Resize(std::size_t rows, std::size_t cols);
    void Clear() { Resize(0, 0); }

    friend bool operator==(const Table&, const Table&) = default;

private:
    std::size_t rows_ = 0;
    std::size_t cols_ = 0;
    std::vector<double> cells_;
};

}  // namespace solver
