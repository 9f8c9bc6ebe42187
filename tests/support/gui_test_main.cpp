// The application object has to exist before any widget; it is made once for every test here.
// The tests that expect a failure replace its error display with a recorder (ErrorRecorder).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include "platform/forms/application.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The tests drive windows that nobody sees; listing them must work without a display too.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    forms::Application application(argc, argv);
    return RUN_ALL_TESTS();
}
