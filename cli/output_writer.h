#pragma once
// Buffered output to a file descriptor, with numbers written by std::to_chars (so the process's
// locale never enters). Nothing reaches the descriptor before the buffer fills or Flush is called;
// the companion writes only after the computation has succeeded, so a failed run leaves stdout empty.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace cli {

class OutputWriter {
public:
    explicit OutputWriter(int fd) : fd_(fd) {}
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;

    void Append(std::string_view text) {
        if (text.size() <= Capacity - used_) {
            std::memcpy(buffer_ + used_, text.data(), text.size());
            used_ += text.size();
        } else {
            AppendInPieces(text);
        }
    }
    void Append(char c) {
        if (used_ == Capacity)
            Drain();
        buffer_[used_++] = c;
    }
    // The shortest text that reads back as exactly v ('.' as the decimal point).
    void AppendShortest(double v);
    void AppendInteger(long long v);
    // Writes what is buffered; raises rtl::Exception when the descriptor takes no more.
    void Flush() { Drain(); }

private:
    static constexpr std::size_t Capacity = 1 << 16;
    // Room that any single number needs: 24 characters for the longest double.
    static constexpr std::size_t NumberRoom = 32;
    void Drain();
    void AppendInPieces(std::string_view text);

    int fd_;
    std::size_t used_ = 0;
    char buffer_[Capacity];
};

}  // namespace cli
