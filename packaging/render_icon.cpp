// Build-time tool: writes a program's icon into an icon theme folder,
//   render_icon FOLDER NAME lines|points
// (Lumbra's lines or Dotrell's points) as FOLDER/hicolor/SxS/apps/NAME.png for the theme's usual sizes and
// FOLDER/hicolor/scalable/apps/NAME.svg. Status 1, with the reason, when a file cannot be written.

#include <QDir>
#include <QFile>
#include <QImageWriter>

#include <cstdio>

#include "packaging/icon_render.h"

namespace {

// The result is false on every call, so a writer can report and give up in one return statement;
// main turns that false into status 1.
bool Fail(const QString& path, const QString& reason) {
    std::fprintf(stderr, "render_icon: cannot write '%s': %s\n", qPrintable(path), qPrintable(reason));
    return false;
}

bool WriteFile(const QString& folder, const QString& name, const QByteArray& content) {
    if (!QDir().mkpath(folder))
        return Fail(folder, "cannot create the folder");
    QFile file(folder + '/' + name);
    // The tests run in this order, so nothing is written to a file that did not open. Comparing
    // sizes catches a short write, and flushing here surfaces an error in the buffered bytes while
    // it can still be returned.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush())
        return Fail(file.fileName(), file.errorString());
    return true;
}

bool WritePng(const QString& folder, const QString& name, const QImage& image) {
    if (!QDir().mkpath(folder))
        return Fail(folder, "cannot create the folder");
    QImageWriter writer(folder + '/' + name, "png");
    if (!writer.write(image))
        return Fail(writer.fileName(), writer.errorString());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const auto usage = [] {
        std::fprintf(stderr, "usage: render_icon FOLDER NAME lines|points\n");
        return 2;
    };
    if (argc != 4)
        return usage();
    const QString styleName = QString::fromLocal8Bit(argv[3]);
    // Rejecting other words here lets the choice below treat whatever is not "lines" as points.
    if (styleName != "lines" && styleName != "points")
        return usage();
    const app::IconStyle style = styleName == "lines" ? app::IconStyle::Lines : app::IconStyle::Points;
    const QString root = QString::fromLocal8Bit(argv[1]) + "/hicolor";
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // The second arg fills both places marked %2, so size 16 gives "16x16".
        const QString folder = QString("%1/%2x%2/apps").arg(root).arg(size);
        // The first failure ends the run; files already written stay in place.
        if (!WritePng(folder, name + ".png", packaging::RenderIconImage(size, style)))
            return 1;
    }
    return WriteFile(root + "/scalable/apps", name + ".svg", packaging::RenderIconSvg(style)) ? 0 : 1;
}
