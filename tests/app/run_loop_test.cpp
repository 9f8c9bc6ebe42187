// The message loop of the application object: it runs until the main form closes, however that
// happens, and then returns 0. The main form stays owned by the application object until the
// object itself goes, so the one main form of this test program is run once per way of closing it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/unit1.h"
#include "app/window_description.h"
#include "platform/forms/application.h"

namespace {

TEST(MessageLoop, EndsWithExitCodeZeroWhenTheMainFormIsClosedAnyWay) {
    forms::Application& application = *forms::Application::Instance();
    static solver::SolverState state;  // outlives the main form, which the application owns
    app::TForm1* form = application.CreateForm<app::TForm1>(app::LumbraWindow(), state);
    ASSERT_EQ(application.MainForm(), form);

    const struct {
        const char* way;
        std::function<void()> close;
    } cases[] = {
        {"exit button", [&] { QTest::mouseClick(form->Button2->Widget(), Qt::LeftButton); }},
        {"Enter on the exit button",
         [&] {
             form->Button2->SetFocus();
             QTest::keyClick(form->Button2->Widget(), Qt::Key_Return);
         }},
        {"the frame's close box", [&] { form->Widget()->close(); }},
    };
    for (const auto& c : cases) {
        bool closed = false;
        QTimer::singleShot(0, [&] {
            if (QTest::qWaitForWindowActive(form->Widget())) {
                c.close();
                closed = true;
            } else {
                application.Terminate();
            }
        });
        // A way that fails to close the form must not leave the test waiting for ever.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] { application.Terminate(); });
        guard.start(5000);
        EXPECT_EQ(application.Run(), 0) << c.way;
        EXPECT_TRUE(closed) << c.way;
        EXPECT_FALSE(form->Visible()) << c.way;
    }
}

}  // namespace
