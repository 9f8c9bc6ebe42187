#pragma once
// Buffered output to a file descriptor, with numbers written by std::to_chars (so the process's
// locale never enters).
//
// A run's output reaches stdout only once the run has succeeded, so that a failure leaves stdout
// empty; yet a stream of layers may write far more than memory should hold. Held delivery keeps
// the first buffer's worth in memory and spools the rest into an unnamed temporary file (in
// $TMPDIR, else /tmp), which Flush copies to the descriptor; a run that fails never calls Flush,
// and the file vanishes with the writer, or with the process, however it ends.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace cli {

// All of data to fd, going on after a partial or interrupted write; false, with errno set, when fd
// takes no more.
bool WriteAll(int fd, std::string_view data);

enum class Delivery {
    Immediate,  // to the descriptor whenever the buffer fills
    Held,       // to the descriptor at Flush, all of it; nothing before
};

class OutputWriter {
public:
    // The bytes kept in memory before they go to the descriptor (held: beyond them, to the spool).
    static constexpr std::size_t Capacity = 1 << 16;

    explicit OutputWriter(int fd, Delivery delivery = Delivery::Immediate)
        : fd_(fd), held_(delivery == Delivery::Held) {}
    ~OutputWriter();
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
    // Writes everything appended so far to the descriptor (for held delivery: what the spool holds,
    // then the buffer; anything appended later goes out as with immediate delivery). Raises
    // rtl::Exception when the descriptor takes no more.
    void Flush();

private:
    // Room that any single number needs: 24 characters for the longest double.
    static constexpr std::size_t NumberRoom = 32;
    // Empties the buffer: to the descriptor, or for held delivery to the spool.
    void Drain();
    void AppendInPieces(std::string_view text);
    void CopySpoolToOutput();

    int fd_;
    bool held_;
    int spool_ = -1;  // the temporary file, once the held output outgrows the buffer
    std::size_t used_ = 0;
    char buffer_[Capacity];
};

}  // namespace cli
