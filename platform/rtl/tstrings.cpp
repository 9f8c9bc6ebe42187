/*
 * Appends lines to one character block and cuts them out again by their recorded end offsets.
 */
#include "platform/rtl/tstrings.h"

#include "platform/rtl/exception.h"

namespace rtl {

void TStrings::Add(std::string_view line) {
    chars_.append(line);
    ends_.push_back(chars_.size());
}

void TStrings::Clear() {
    chars_.clear();
    ends_.clear();
}

// The view points into chars_, so a later Add or Clear may invalidate it.
std::string_view TStrings::operator[](int index) const {
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    const auto i = static_cast<std::size_t>(index);
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(chars_).substr(begin, ends_[i] - begin);
}

std::string TStrings::Text() const {
    std::string text;
    // One extra byte per line, for its newline.
    text.reserve(chars_.size() + ends_.size());
    ForEachLine([&text](std::string_view line) {
        text.append(line);
        text += '\n';
    });
    return text;
}

}  // namespace rtl
