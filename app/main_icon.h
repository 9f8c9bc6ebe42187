#pragma once
// The programs' icon: 32 x 32 pixels in a handful of flat colours (well within 16), drawn once at
// start-up: a heat profile, the bell of the self-similar solution, over its grid on blue.

#include <QIcon>

namespace app {

QIcon MainIcon();

}  // namespace app
