#include "font_config_preload.h"

#include <cstdlib>
#include <system_error>

#ifdef LUMBRA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#include <locale.h>
#include <sched.h>
#endif

namespace forms {

#ifdef LUMBRA_HAVE_FONTCONFIG

namespace {

// Start-up notification tokens that Qt's platform plugins take out of the environment while the
// application object connects to the display (X11's, and Wayland's activation token).
bool QtWillChangeTheEnvironment() {
    return std::getenv("DESKTOP_STARTUP_ID") != nullptr || std::getenv("XDG_ACTIVATION_TOKEN") != nullptr;
}

bool OneProcessorOnly() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) < 2;
}

}  // namespace

FontConfigPreload::FontConfigPreload() {
    if (QtWillChangeTheEnvironment() || OneProcessorOnly())
        return;
    // Made here, before Qt sets the global locale; "C" is a built-in locale, nothing is read.
    const locale_t reading = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (reading == locale_t{})
        return;
    try {
        thread_ = std::thread([reading] {
            uselocale(reading);
            FcInit();
            uselocale(LC_GLOBAL_LOCALE);
            freelocale(reading);
        });
    } catch (const std::system_error&) {
        // No thread to be had: Qt reads the configuration itself, as it would without this.
        freelocale(reading);
    }
}

#else

FontConfigPreload::FontConfigPreload() = default;

#endif

FontConfigPreload::~FontConfigPreload() { Wait(); }

void FontConfigPreload::Wait() {
    if (thread_.joinable())
        thread_.join();
}

}  // namespace forms
