// The solver's table: the shape it is given, and which entries a new shape keeps.

#include <gtest/gtest.h>

#include "solver/table.h"

namespace {

using solver::Table;

TEST(Table, ShrinkingKeepsTheOverlapAndGrowingZeroFills) {
    Table t;
    t.Resize(2, 3);
    t[1][2] = 5.0;
    t[0][1] = 4.0;
    t.Resize(3, 4);
    EXPECT_EQ(t[1][2], 5.0);
    EXPECT_EQ(t[0][1], 4.0);
    EXPECT_EQ(t[2][3], 0.0);
    t.Resize(2, 2);
    EXPECT_EQ(t[0][1], 4.0);
    t.Resize(2, 3);
    EXPECT_EQ(t[1][2], 0.0);
}

}  // namespace
