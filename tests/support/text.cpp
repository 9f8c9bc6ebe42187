/*
 * Reads files whole and cuts text at a separator. Both splitters walk the text with the same loop
 * and differ in what they do with the rest after the last separator.
 */
#include "tests/support/text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace lumbra_test {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // For "a\nb" start stops at 2 of 3 characters; for "a\nb\n" it reaches 4 of 4.
    EXPECT_EQ(start, text.size()) << "the last line has no newline";
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t end; (end = line.find(',', start)) != std::string::npos; start = end + 1)
        fields.push_back(line.substr(start, end - start));
    fields.push_back(line.substr(start));
    return fields;
}

}  // namespace lumbra_test
