#include "chart_export.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "platform/rtl/exception.h"

namespace cli {

namespace {

#ifdef LUMBRA_CLI_CHART_MODULE
// The folder that holds this executable, with a trailing '/'; empty if the system does not say.
std::string ExecutableFolder() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    const std::string exe(path, static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}
#endif

ExportChartEntry LoadModule() {
#ifndef LUMBRA_CLI_CHART_MODULE
    throw rtl::Exception("This lumbra-cli was built without the chart");
#else
    const std::string folder = ExecutableFolder();
    // Beside the executable in the build tree, in the library folder once installed.
    const std::string candidates[] = {folder + LUMBRA_CLI_CHART_MODULE, folder + LUMBRA_CLI_CHART_MODULE_INSTALLED};
    std::string reason = "not found";
    for (const std::string& path : candidates) {
        if (::access(path.c_str(), F_OK) != 0)
            continue;
        void* module = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (module == nullptr) {
            reason = ::dlerror();
            break;
        }
        // The module stays loaded until the process ends.
        if (void* entry = ::dlsym(module, ExportChartEntryName))
            return reinterpret_cast<ExportChartEntry>(entry);
        reason = ::dlerror();
        break;
    }
    throw rtl::Exception("Cannot load the chart module " + std::string(LUMBRA_CLI_CHART_MODULE) + ": " + reason);
#endif
}

}  // namespace

std::string ExportChart(const solver::SolverState& s, const ChartRequest& request) {
    const ExportChartEntry entry = LoadModule();
    char message[1024] = "";
    char error[4096 + 64] = "";  // room for a file name as long as a path may be
    if (!entry(s, static_cast<int>(request.Variant), request.Width, request.Height, request.File.c_str(), message,
               sizeof message, error, sizeof error))
        throw rtl::Exception(error);
    return message;
}

}  // namespace cli
