#pragma once
// Does nothing: Qt loads the font configuration itself, on the main thread, the first time a
// widget measures text. Kept so that a caller that still makes one compiles; it can simply go.

namespace forms {

class FontPreload {
public:
    void ApplicationReady() {}
};

}  // namespace forms
