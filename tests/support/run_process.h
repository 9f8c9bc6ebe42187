#pragma once
// Runs a program to its end and keeps what it wrote: the tests drive the real executables, as a
// user's shell would, in the environment such a shell gives them.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace lumbra_test {

struct ProcessResult {
    int Status = -1;  // the exit status; -1 if the process did not exit normally
    int Signal = 0;   // the signal that ended it, if one did
    std::string Out;
    std::string Err;
};

// How the test reads the program's stdout.
enum class Reader {
    Eager,  // whatever arrives, at once
    // A reader that stalls: stdout is a pipe of one page, read only once it is full, and each time
    // the program is stopped and continued first (SIGSTOP, SIGCONT), which ends a write() that
    // waits for room after part of its bytes: the program sees the short writes a slow reader
    // and a shell's job control give it.
    Stalling,
};

// Told, while the program runs, of its process and of its stderr so far: at least every 100 ms,
// and whenever more has arrived.
using WhileRunning = std::function<void(pid_t pid, const std::string& err)>;

// The environment the tests run the programs in, as a user's shell would start them with nothing
// set: the C locale, so '.' is the locale's decimal separator, and no display. A sanitizer build's
// settings pass through to the child, so that its findings reach the test's output.
// "NAME=value" entries, as RunProcess takes them.
std::vector<std::string> PlainEnvironment();

// Runs program with args (without the program name) under exactly the environment env
// ("NAME=value" entries); stdin is /dev/null.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, Reader reader = Reader::Eager,
                         const WhileRunning& whileRunning = {});

}  // namespace lumbra_test
