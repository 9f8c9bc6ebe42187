// The installed icon files against the window's own icon, for each program: the same drawing at
// every size.

#include <gtest/gtest.h>

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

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

using app::IconStyle;

const IconStyle Styles[] = {IconStyle::Lines, IconStyle::Points};
const char* Named(IconStyle style) { return style == IconStyle::Lines ? "Lumbra's lines" : "Dotrell's points"; }

TEST(IconRender, AtItsOwnSizeTheFileIsTheWindowsIconPixelForPixel) {
    for (const IconStyle style : Styles) {
        SCOPED_TRACE(Named(style));
        const QImage window = app::MainIcon(style).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage file = packaging::RenderIconImage(32, style);
        ASSERT_EQ(window.size(), QSize(32, 32));
        ASSERT_EQ(file.size(), QSize(32, 32));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(file.pixel(x, y), window.pixel(x, y)) << "pixel " << x << "," << y;
    }
}

// The window's 32-pixel icon is drawn in the 16 colours of a 4-bit icon, and only in their calm
// half: none of the saturated red, lime, yellow, blue, fuchsia or aqua.
TEST(IconRender, TheWindowsIconUsesOnlyCalmColoursOfTheSixteen) {
    const QRgb calm[] = {qRgb(0, 0, 0),       qRgb(128, 0, 0),    qRgb(0, 128, 0),   qRgb(128, 128, 0),
                         qRgb(0, 0, 128),     qRgb(128, 0, 128),  qRgb(0, 128, 128), qRgb(128, 128, 128),
                         qRgb(192, 192, 192), qRgb(255, 255, 255)};
    for (const IconStyle style : Styles) {
        SCOPED_TRACE(Named(style));
        const QImage icon = app::MainIcon(style).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        std::set<QRgb> used;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                used.insert(icon.pixel(x, y));
        for (const QRgb colour : used)
            EXPECT_NE(std::find(std::begin(calm), std::end(calm), colour), std::end(calm))
                << "colour " << QColor::fromRgba(colour).name(QColor::HexArgb).toStdString();
        EXPECT_GE(used.size(), 4u) << "a blank icon";
    }
}

// Landmarks of a drawing, in the 32-pixel grid: each must land on its colour at every size, so a
// blank, shifted or wrongly scaled picture fails, and so does one program's drawing for the other's.
// The marks, frame and axis lie on whole pixels down to 16; a line's colour only from 32 up.
struct Landmark {
    const char* what;
    double x, y;
    QColor colour;
    bool at16;
};
const QColor White(255, 255, 255), Gray(128, 128, 128), Teal(0, 128, 128), Maroon(128, 0, 0);
const Landmark Common[] = {
    {"background, left", 6, 8, White, true},
    {"background, right", 26, 8, White, true},
    {"frame, right edge", 31, 16, Gray, true},
    {"frame, top edge", 16, 0, Gray, true},
    {"x axis", 16, 28, Gray, true},
};
const Landmark LinesOnly[] = {
    {"top of the early line (maroon)", 16, 7, Maroon, false},
    {"the late line's left flank (teal)", 6, 24, Teal, false},
    {"beside the early line's flank (maroon)", 13, 13, Maroon, false},
};
const Landmark PointsOnly[] = {
    {"the early peak's mark (maroon)", 16, 6, Maroon, true}, {"the late peak's mark (teal)", 16, 12, Teal, true},
    {"a late flank's mark (teal)", 10, 18, Teal, true},      {"an early foot's mark (maroon)", 4, 26, Maroon, true},
    {"between the marks (white)", 13, 13, White, true},
};

std::vector<Landmark> LandmarksOf(IconStyle style) {
    std::vector<Landmark> all(std::begin(Common), std::end(Common));
    if (style == IconStyle::Lines)
        all.insert(all.end(), std::begin(LinesOnly), std::end(LinesOnly));
    else
        all.insert(all.end(), std::begin(PointsOnly), std::end(PointsOnly));
    return all;
}

class IconRenderSizes : public testing::TestWithParam<int> {};

TEST_P(IconRenderSizes, EverySizeIsTheDrawingScaledNotABlankOrShiftedPicture) {
    const int size = GetParam();
    for (const IconStyle style : Styles) {
        SCOPED_TRACE(Named(style));
        const QImage image = packaging::RenderIconImage(size, style);
        ASSERT_EQ(image.size(), QSize(size, size));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 255) << "transparent pixel " << x << "," << y;
        for (const Landmark& l : LandmarksOf(style)) {
            if (size < 32 && !l.at16)
                continue;
            EXPECT_LE(Distance(At(image, l.x, l.y), l.colour), 8) << l.what << " at size " << size;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HicolorSizes, IconRenderSizes, testing::Values(16, 32, 48, 256));

TEST(IconRender, TheSvgIsVectorShapesThatDrawTheSamePicture) {
    for (const IconStyle style : Styles) {
        SCOPED_TRACE(Named(style));
        const QByteArray svg = packaging::RenderIconSvg(style);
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
        const QImage expected = packaging::RenderIconImage(size, style);
        for (const Landmark& l : LandmarksOf(style))
            EXPECT_LE(Distance(At(drawn, l.x, l.y), l.colour), 8) << l.what;
        // Away from the shapes' antialiased edges the two agree everywhere.
        int differing = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                differing += Distance(drawn.pixelColor(x, y), expected.pixelColor(x, y)) > 64;
        EXPECT_LT(differing, size * size / 50);
    }
}

}  // namespace
