#pragma once
// An ordered list of text lines, as a memo holds them. Lines are only appended or cleared all at
// once; they are kept in one character block, so a million report lines cost little beyond their text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

class TStrings {
public:
    void Add(std::string_view line);
    void Clear();
    int Count() const { return static_cast<int>(ends_.size()); }
    std::string_view operator[](int index) const;  // raises EListError for an index outside 0..Count()-1
    std::string Text() const;                      // every line followed by "\n"

private:
    std::string chars_;              // the lines' characters, one after the other
    std::vector<std::size_t> ends_;  // ends_[i]: one past the last character of line i
};

}  // namespace rtl
