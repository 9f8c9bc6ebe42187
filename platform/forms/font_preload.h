#pragma once
// Reading the system's font configuration beside Qt's own start.
//
// The first widget that measures text (a line edit does so as soon as it is made) makes Qt's
// font database read the font configuration: fontconfig parses every configuration file and maps
// the font caches, the largest single step of the programs' start and one that needs nothing
// from Qt. FontConfigPreload does it on a thread of its own while the main thread makes Qt's
// application object and connects to the display; Qt's font database then finds fontconfig's
// default configuration loaded (FcInit loads it once; every later call just returns) and goes
// straight on to listing the fonts.
//
// While the thread runs, the main thread changes two process-wide things that fontconfig reads:
//  - the locale: Qt sets it from the environment (setlocale), while fontconfig reads the numbers in
//    its files with localeconv and strtod. The thread reads under a locale of its own ("C"), so
//    it never sees the global one; fontconfig swaps the decimal point to the current locale's, so
//    any locale reads the files alike.
//  - the environment: when the launcher passed a start-up notification token, Qt removes it
//    (unsetenv) while it connects, and a getenv running beside that may miss a variable
//    (fontconfig looks up HOME and XDG_CONFIG_HOME for the user's configuration). With such a
//    token there is no thread: Qt reads the configuration itself, when it first needs it.
// Nor is there one when the process may use only one processor, where it would only take turns
// with the main thread, or where the library was built without fontconfig.

#include <thread>

namespace forms {

class FontConfigPreload {
public:
    FontConfigPreload();   // starts reading, unless the environment is about to change
    ~FontConfigPreload();  // waits for the reading to end
    FontConfigPreload(const FontConfigPreload&) = delete;
    FontConfigPreload& operator=(const FontConfigPreload&) = delete;

    // Returns once the configuration is loaded (or fontconfig has given up on it); at once if
    // nothing was started.
    void Wait();

private:
    std::thread thread_;
};

}  // namespace forms
