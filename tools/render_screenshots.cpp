// Renders each program's main window after a compute (sigma 2) and a graph command into
// <folder>/lumbra.png and <folder>/dotrell.png, from the real window on whatever platform Qt runs
// (offscreen for the pictures in docs/). The input is typed with key events, the buttons clicked.
//
//   render_screenshots <folder>

#include <QDir>
#include <QTest>

#include <cstdio>
#include <string>

#include "app/unit1.h"
#include "app/window_description.h"
#include "platform/forms/application.h"

namespace {

bool Render(const app::WindowDescription& description, const QString& file) {
    solver::SolverState state;
    app::TForm1 form(description, state);
    form.Show();
    if (!QTest::qWaitForWindowExposed(form.Widget()))
        return false;
    QTest::keyClicks(form.Edit1->Widget(), "2");
    QTest::keyClicks(form.Edit2->Widget(), "1");
    QTest::mouseClick(form.Button1->Widget(), Qt::LeftButton);
    QTest::mouseClick(form.BitBtn1->Widget(), Qt::LeftButton);
    QTest::qWait(50);
    return form.Widget()->grab().save(file);
}

}  // namespace

int main(int argc, char** argv) {
    forms::Application application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_screenshots <folder>\n");
        return 2;
    }
    // Dotrell's graph command ends with the list error; say so instead of waiting on a box.
    application.SetErrorDisplay([](const std::string& text, const std::string& caption) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    });
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const bool ok = Render(app::LumbraWindow(), folder.filePath("lumbra.png")) &&
                    Render(app::DotrellWindow(), folder.filePath("dotrell.png"));
    return ok ? 0 : 1;
}
