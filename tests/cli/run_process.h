#pragma once
// Runs a program to its end and keeps what it wrote: the companion's tests drive the real
// executable, as a user's shell would.

#include <string>
#include <vector>

namespace cli_test {

struct ProcessResult {
    int Status = -1;  // the exit status; -1 if the process did not exit normally
    std::string Out;
    std::string Err;
};

// Runs program with args (without the program name) under exactly the environment env
// ("NAME=value" entries); stdin is /dev/null.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env);

}  // namespace cli_test
