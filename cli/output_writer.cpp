#include "cli/output_writer.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/rtl/exception.h"

namespace cli {

namespace {

// $TMPDIR as given, else /tmp. Not std::filesystem::temp_directory_path, which would also read
// TMP and TEMP and refuse a folder that does not exist before the message below could name it.
std::filesystem::path SpoolFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

[[noreturn]] void RaiseSpoolFailure(const std::filesystem::path& folder, int error) {
    throw rtl::Exception("Cannot hold the output in a temporary file in '" + folder.string() +
                         "': " + std::strerror(error));
}

// An unnamed file that is gone as soon as it is closed: O_TMPFILE where the file system has it,
// otherwise a named one that is unlinked at once.
int CreateSpool() {
    const std::filesystem::path folder = SpoolFolder();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        RaiseSpoolFailure(folder, errno);
    std::string path = (folder / "lumbra-cli-XXXXXX").string();
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        RaiseSpoolFailure(folder, errno);
    ::unlink(path.c_str());
    return fd;
}

[[noreturn]] void RaiseOutputFailure(int error) {
    throw rtl::Exception(std::string("Cannot write the output: ") + std::strerror(error));
}

}  // namespace

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

OutputWriter::~OutputWriter() {
    if (spool_ >= 0)
        ::close(spool_);
}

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
    const std::size_t size = used_;
    used_ = 0;
    if (!held_) {
        if (!WriteAll(fd_, {buffer_, size}))
            RaiseOutputFailure(errno);
        return;
    }
    if (spool_ < 0)
        spool_ = CreateSpool();
    if (!WriteAll(spool_, {buffer_, size}))
        RaiseSpoolFailure(SpoolFolder(), errno);
}

void OutputWriter::CopySpoolToOutput() {
    if (::lseek(spool_, 0, SEEK_SET) != 0)
        RaiseSpoolFailure(SpoolFolder(), errno);
    // The kernel copies from file to descriptor without passing the bytes through here; where it
    // cannot for this descriptor, the buffer (empty by now) carries them.
    bool kernelCopies = true;
    for (;;) {
        if (kernelCopies) {
            const ssize_t n = ::sendfile(fd_, spool_, nullptr, 1 << 30);
            if (n > 0)
                continue;
            if (n == 0)
                return;
            if (errno == EINTR)
                continue;
            if (errno != EINVAL && errno != ENOSYS)
                RaiseOutputFailure(errno);
            kernelCopies = false;
        }
        const ssize_t n = ::read(spool_, buffer_, Capacity);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseSpoolFailure(SpoolFolder(), errno);
        }
        if (n == 0)
            return;
        if (!WriteAll(fd_, {buffer_, static_cast<std::size_t>(n)}))
            RaiseOutputFailure(errno);
    }
}

void OutputWriter::Flush() {
    if (held_) {
        held_ = false;
        if (spool_ >= 0) {
            // The buffer's bytes follow the spool's: they go to the spool's end first.
            const std::size_t size = used_;
            used_ = 0;
            if (!WriteAll(spool_, {buffer_, size}))
                RaiseSpoolFailure(SpoolFolder(), errno);
            CopySpoolToOutput();
            ::close(spool_);
            spool_ = -1;
            return;
        }
    }
    Drain();
}

}  // namespace cli
