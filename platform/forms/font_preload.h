#pragma once
// The fonts' start-up work, on a thread of its own beside the main thread's.
//
// The first widget that measures text (a line edit does so as soon as it is made) needs Qt's font
// database, and filling it is the largest step of the programs' start that needs no display:
// fontconfig parses every configuration file and maps the font caches, then Qt lists every font.
// On the main thread it would come after connecting to the display and before the window can be
// shown. Here a thread does it in two steps:
//  1. from the start, while the main thread makes Qt's application object and connects to the
//     display: fontconfig's default configuration is loaded (FcInit loads it once; Qt's own call to
//     it then just returns it);
//  2. once the application object exists (ApplicationReady): Qt's font database is filled
//     (QFontDatabase is safe to use from any thread), while the main thread makes the window, whose
//     first text-setting waits for the accessibility bridge's session bus anyway. The first widget
//     that needs a font waits on the database's own lock for whatever is left.
//
// While step 1 runs, the main thread changes two process-wide things that fontconfig reads:
//  - the locale: Qt sets it from the environment (setlocale), while fontconfig reads the numbers in
//    its files with localeconv and strtod. The thread reads under a locale of its own ("C"), so it
//    never sees the global one; fontconfig swaps the decimal point to the current locale's, so any
//    locale reads the files alike.
//  - the environment: when the launcher passed a start-up notification token, Qt removes it
//    (unsetenv) while it connects, and a getenv running beside that may miss a variable
//    (fontconfig looks up HOME and XDG_CONFIG_HOME for the user's configuration). With such a
//    token there is no thread, and Qt does all of it on the main thread, when it first needs it.
// Nor is there a thread when the process may use only one processor, where it would only take
// turns with the main thread, or where the library was built without fontconfig.

#include <future>
#include <thread>

namespace forms {

class FontPreload {
public:
    FontPreload();   // before Qt's application object: starts step 1, unless there is to be no thread
    ~FontPreload();  // lets the thread finish (only step 1 if step 2 was never allowed) and waits for it
    FontPreload(const FontPreload&) = delete;
    FontPreload& operator=(const FontPreload&) = delete;

    // Qt's application object exists: waits for step 1, then lets the thread go on to step 2 and
    // returns at once.
    void ApplicationReady();

private:
    std::thread thread_;
    std::promise<void> configLoaded_;  // set by the thread after step 1
    std::promise<bool> goOn_;          // set by the main thread: true, step 2; false, stop
    bool released_ = false;            // goOn_ has been set
};

}  // namespace forms
