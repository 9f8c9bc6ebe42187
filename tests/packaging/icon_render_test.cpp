// The installed icon files against the window's own icon: the same drawing at every size.

#include <gtest/gtest.h>

#include <QPainter>
#include <QSvgRenderer>

#include "app/main_icon.h"
#include "packaging/icon_render.h"

namespace {

// The colour at the centre of pixel (x, y) of the 32-pixel drawing, in an image of another size.
QColor At(const QImage& image, double x, double y) {
    const double s = image.width() / 32.0;
    return image.pixelColor(static_cast<int>((x + 0.5) * s), static_cast<int>((y + 0.5) * s));
}

int Distance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()),
                     std::abs(a.alpha() - b.alpha())});
}

TEST(IconRender, AtItsOwnSizeTheFileIsTheWindowsIconPixelForPixel) {
    const QImage window = app::MainIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage file = packaging::RenderIconImage(32);
    ASSERT_EQ(window.size(), QSize(32, 32));
    ASSERT_EQ(file.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(file.pixel(x, y), window.pixel(x, y)) << "pixel " << x << "," << y;
}

// Landmarks of the drawing, in the 32-pixel grid: each must land on its colour at every size, so a
// blank, shifted or wrongly scaled picture fails.
struct Landmark {
    const char* what;
    double x, y;
    QColor colour;
};
const Landmark Landmarks[] = {
    {"background", 8, 8, QColor(0, 0, 255)},
    {"background, right", 26, 14, QColor(0, 0, 255)},
    {"top of the early profile (yellow)", 16, 6, QColor(255, 255, 0)},
    {"top of the late profile (red)", 16, 12, QColor(255, 0, 0)},
    {"x axis (cyan)", 16, 27, QColor(0, 255, 255)},
    {"frame, right edge", 31, 16, QColor(0, 0, 128)},
    {"frame, bottom edge", 16, 31, QColor(0, 0, 128)},
};

class IconRenderSizes : public testing::TestWithParam<int> {};

TEST_P(IconRenderSizes, EverySizeIsTheDrawingScaledNotABlankOrShiftedPicture) {
    const int size = GetParam();
    const QImage image = packaging::RenderIconImage(size);
    ASSERT_EQ(image.size(), QSize(size, size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 255) << "transparent pixel " << x << "," << y;
    // At 16 pixels a line is half a pixel wide and blends with its neighbours: only the broad areas.
    for (const Landmark& l : Landmarks) {
        if (size < 32 && std::string(l.what).find("background") == std::string::npos)
            continue;
        EXPECT_LE(Distance(At(image, l.x, l.y), l.colour), 8) << l.what << " at size " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(HicolorSizes, IconRenderSizes, testing::Values(16, 32, 48, 256));

TEST(IconRender, TheSvgIsVectorLinesThatDrawTheSamePicture) {
    const QByteArray svg = packaging::RenderIconSvg();
    EXPECT_EQ(svg.indexOf("<image"), -1) << "a bitmap embedded in the scalable icon";
    EXPECT_NE(svg.indexOf("viewBox=\"0 0 32 32\""), -1);
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());

    const int size = 128;
    QImage drawn(size, size, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    renderer.render(&p, QRectF(0, 0, size, size));
    p.end();
    const QImage expected = packaging::RenderIconImage(size);
    for (const Landmark& l : Landmarks)
        EXPECT_LE(Distance(At(drawn, l.x, l.y), l.colour), 8) << l.what;
    // Away from the lines' antialiased edges the two agree everywhere.
    int differing = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            differing += Distance(drawn.pixelColor(x, y), expected.pixelColor(x, y)) > 64;
    EXPECT_LT(differing, size * size / 50);
}

}  // namespace
