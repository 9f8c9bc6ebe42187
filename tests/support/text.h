#pragma once
// The programs' output as the tests read it: a file's bytes, the lines of a text and the
// comma-separated fields of a line.

#include <string>
#include <vector>

namespace lumbra_test {

// The whole file, byte for byte; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// The lines of a text, each without its '\n'. Every line must end with one: a last line without
// it is a test failure (and is left out).
std::vector<std::string> Lines(const std::string& text);

// The comma-separated fields of a line, an empty one at either end included.
std::vector<std::string> Fields(const std::string& line);

}  // namespace lumbra_test
