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

    // Calls f(std::string_view) for every line in order.
    template <class F>
    void ForEachLine(F&& f) const {
        std::size_t begin = 0;
        for (const std::size_t end : ends_) {
            f(std::string_view(chars_.data() + begin, end - begin));
            begin = end;
        }
    }

private:
    std::string chars_;              // the lines' characters, one after the other
    std::vector<std::size_t> ends_;  // ends_[i]: one past the last character of line i
};

}  // namespace rtl
