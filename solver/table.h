#pragma once
// A table of doubles: Rows() rows (the nodes) of Cols() entries (the layers); T[j][n] is entry n of
// row j. The cells are held in one block, column by column: every pass of the program over a
// table walks one layer across the nodes (the layer solver, the reference, the report, the csv
// and error tables), so a column is contiguous and Column(n) hands it out whole.
// Resize keeps every entry that lies inside both the old and the new shape and fills the new ones
// with 0, as the solver's arrays do when they are given a length.

#include <cstddef>
#include <vector>

namespace solver {

class Table {
public:
    // Row j: entry n lies Rows() cells after entry n - 1.
    template <class Cell>
    class RowOf {
    public:
        RowOf(Cell* first, std::size_t stride) : first_(first), stride_(stride) {}
        Cell& operator[](std::size_t col) const { return first_[col * stride_]; }

    private:
        Cell* first_;
        std::size_t stride_;
    };

    std::size_t Rows() const { return rows_; }
    std::size_t Cols() const { return cols_; }
    bool Empty() const { return cells_.empty(); }

    RowOf<double> operator[](std::size_t row) { return {cells_.data() + row, rows_}; }
    RowOf<const double> operator[](std::size_t row) const { return {cells_.data() + row, rows_}; }
    double* Column(std::size_t col) { return cells_.data() + col * rows_; }
    const double* Column(std::size_t col) const { return cells_.data() + col * rows_; }

    void Resize(std::size_t rows, std::size_t cols);
    void Clear() { Resize(0, 0); }

    friend bool operator==(const Table&, const Table&) = default;

private:
    std::size_t rows_ = 0;
    std::size_t cols_ = 0;
    std::vector<double> cells_;  // cells_[n * rows_ + j] is T[j][n]
};

}  // namespace solver
