// lumbra-cli: the compute and graph commands of Lumbra without a window. See run.h.

#include <string_view>
#include <vector>

#include "cli/run.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    return cli::Run(args);
}
