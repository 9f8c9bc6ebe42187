// The study's tables to read (text, Markdown, LaTeX) from rows made by hand, so that each case
// holds exactly the numbers that show a fault: an order that rounds to zero, a row without orders.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/output_writer.h"
#include "cli/study.h"

namespace {

using analysis::StudyRow;

StudyRow Row(std::int32_t n, double h, double error, std::optional<double> order) {
    StudyRow row;
    row.SpaceSteps = n;
    row.TimeSteps = n;
    row.H = h;
    row.Tau = h;
    row.Error = {0.0, error, error, error};
    row.Order = {order, order, order};
    return row;
}

std::string Table(const std::vector<StudyRow>& rows, cli::TableStyle style) {
    std::FILE* file = std::tmpfile();
    {
        cli::OutputWriter out(fileno(file));
        cli::WriteStudyTable(rows, style, out);
        out.Flush();
    }
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The columns at which a cell of line ends: a character other than a blank followed by a blank,
// '|' or the end of the line.
std::set<std::size_t> CellEnds(const std::string& line) {
    std::set<std::size_t> ends;
    for (std::size_t k = 0; k < line.size(); ++k)
        if (line[k] != ' ' && line[k] != '|' && (k + 1 == line.size() || line[k + 1] == ' '))
            ends.insert(k);
    return ends;
}

const std::vector<StudyRow> Rows = {Row(10, 0.4, 0.2, std::nullopt), Row(20, 0.2, 0.1, 1.0),
                                    Row(40, 0.1, 0.1003, -0.004085418244793904),
                                    Row(80, 0.05, 0.0999, 0.0000123)};

TEST(StudyTable, ASmallNegativeOrderKeepsTheDigitThatShowsItsSign) {
    const std::string text = Table(Rows, cli::TableStyle::Text);
    EXPECT_NE(text.find(" -0.004 "), std::string::npos) << text;
    EXPECT_EQ(text.find("-0.00 "), std::string::npos) << text;
    // A small positive order is 0 to two decimals, as any other order is rounded.
    EXPECT_NE(text.find(" 0.00 "), std::string::npos) << text;
    EXPECT_NE(Table(Rows, cli::TableStyle::Latex).find("$-0.004$"), std::string::npos);
}

// Numbers are read down a column by their last digits: every cell of a column, the header's too,
// ends at the same place, in the text table and in the pipe table alike.
TEST(StudyTable, CellsAreRightAligned) {
    for (const cli::TableStyle style : {cli::TableStyle::Text, cli::TableStyle::Markdown}) {
        const std::vector<std::string> lines = Lines(Table(Rows, style));
        ASSERT_EQ(lines.size(), Rows.size() + 2);
        // The header's names may hold blanks ("max error"): its cells end where the numbers' do,
        // and at a few places more.
        const std::set<std::size_t> header = CellEnds(lines[0]);
        const std::set<std::size_t> first = CellEnds(lines[2]);
        EXPECT_EQ(first.size(), 10u) << lines[2];
        for (std::size_t r = 2; r < lines.size(); ++r)
            EXPECT_EQ(CellEnds(lines[r]), first) << lines[2] << "\n" << lines[r];
        for (const std::size_t end : first)
            EXPECT_TRUE(header.contains(end)) << "the header's cell does not end at " << end << "\n" << lines[0];
    }
}

}  // namespace
