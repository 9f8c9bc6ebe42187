#pragma once
// The environment the tests run the programs in, as a user's shell would start them with nothing
// set: the C locale, so '.' is the locale's decimal separator, and no display. A sanitizer build's
// settings pass through to the child, so that its findings reach the test's output.

#include <cstdlib>
#include <string>
#include <vector>

namespace lumbra_test {

// "NAME=value" entries for cli_test::RunProcess.
inline std::vector<std::string> PlainEnvironment() {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    return env;
}

}  // namespace lumbra_test
