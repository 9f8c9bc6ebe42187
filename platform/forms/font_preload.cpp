#include "font_preload.h"

#include <QFontDatabase>
#include <QStringList>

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

FontPreload::FontPreload() {
    if (QtWillChangeTheEnvironment() || OneProcessorOnly())
        return;
    // Made here, before Qt sets the global locale; "C" is a built-in locale, nothing is read.
    const locale_t reading = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (reading == locale_t{})
        return;
    try {
        thread_ = std::thread([this, reading, goOn = goOn_.get_future()]() mutable {
            uselocale(reading);
            FcInit();
            uselocale(LC_GLOBAL_LOCALE);
            freelocale(reading);
            configLoaded_.set_value();
            if (goOn.get())
                QFontDatabase::families();  // fills the database
        });
    } catch (const std::system_error&) {
        // No thread to be had: Qt does it all itself, as it would without this.
        freelocale(reading);
    }
}

#else

FontPreload::FontPreload() = default;

#endif

FontPreload::~FontPreload() {
    if (!thread_.joinable())
        return;
    if (!released_)
        goOn_.set_value(false);
    thread_.join();
}

void FontPreload::ApplicationReady() {
    if (!thread_.joinable() || released_)
        return;
    // Step 1 is over before Qt can look for the configuration itself: were it still running, Qt's
    // FcInit would load a second copy beside it.
    configLoaded_.get_future().wait();
    released_ = true;
    goOn_.set_value(true);
}

}  // namespace forms
