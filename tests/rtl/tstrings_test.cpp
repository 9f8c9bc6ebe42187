/*
 * Fills a string list line by line and reads it back by count, by index and as one joined text,
 * also after clearing it and with indexes on both sides of the valid range.
 */
#include "platform/rtl/tstrings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/exception.h"
#include "tests/support/expect_throw_msg.h"

namespace {

TEST(TStrings, KeepsLinesInOrderIncludingEmptyOnes) {
    rtl::TStrings lines;
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_EQ(lines.Text(), "");
    lines.Add("layer  0");
    lines.Add("");
    lines.Add(" ");
    std::string transient = "u[1,0]= 0.5000";
    lines.Add(transient);
    transient.assign(100, 'x');  // the list holds its own copy
    ASSERT_EQ(lines.Count(), 4);
    EXPECT_EQ(lines[0], "layer  0");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], " ");
    EXPECT_EQ(lines[3], "u[1,0]= 0.5000");
    // Every line ends in a newline, the last one too, so the empty second line shows up as two
    // newlines in a row.
    EXPECT_EQ(lines.Text(), "layer  0\n\n \nu[1,0]= 0.5000\n");
}

TEST(TStrings, ClearRemovesEveryLine) {
    rtl::TStrings lines;
    lines.Add("Memo1");
    lines.Clear();
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_EQ(lines.Text(), "");
    lines.Add("again");
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines[0], "again");
}

TEST(TStrings, IndexOutsideTheListIsTheListError) {
    rtl::TStrings lines;
    EXPECT_THROW_MSG(lines[0], rtl::EListError, "List index out of bounds (0)");
    lines.Add("a");
    lines.Add("b");
    EXPECT_THROW_MSG(lines[2], rtl::EListError, "List index out of bounds (2)");
    EXPECT_THROW_MSG(lines[-1], rtl::EListError, "List index out of bounds (-1)");
    // The smallest int is spelled as a subtraction because 2147483648 does not fit a 32-bit int,
    // so the literal would have a wider type.
    EXPECT_THROW_MSG(lines[-2147483647 - 1], rtl::EListError, "List index out of bounds (-2147483648)");
    // The refused indexes leave the list usable, and Count() - 1 is still the last valid index.
    EXPECT_EQ(lines[1], "b");
}

}  // namespace
