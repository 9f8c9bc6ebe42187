#include "cli/output_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/rtl/exception.h"

namespace cli {

void OutputWriter::AppendInPieces(std::string_view text) {
    while (!text.empty()) {
        if (used_ == Capacity)
            Drain();
        const std::size_t n = std::min(text.size(), Capacity - used_);
        std::memcpy(buffer_ + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
    }
}

void OutputWriter::AppendShortest(double v) {
    if (Capacity - used_ < NumberRoom)
        Drain();
    used_ = static_cast<std::size_t>(std::to_chars(buffer_ + used_, buffer_ + Capacity, v).ptr - buffer_);
}

void OutputWriter::AppendInteger(long long v) {
    if (Capacity - used_ < NumberRoom)
        Drain();
    used_ = static_cast<std::size_t>(std::to_chars(buffer_ + used_, buffer_ + Capacity, v).ptr - buffer_);
}

void OutputWriter::Drain() {
    std::size_t done = 0;
    while (done < used_) {
        const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            used_ = 0;
            throw rtl::Exception("Cannot write the output");
        }
        done += static_cast<std::size_t>(n);
    }
    used_ = 0;
}

}  // namespace cli
