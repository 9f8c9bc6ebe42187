// The chart's PNG writer: what it writes must read back as the very picture it was given.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/png_file.h"

namespace {

class PngFile : public testing::Test {
protected:
    void TearDown() override { std::remove(path_.c_str()); }
    // Each test runs in a process of its own, possibly beside another build's: a name of its own.
    std::string path_ = testing::TempDir() + "png_file_test_" +
                        testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                        std::to_string(getpid()) + ".png";
};

// Every pixel differs from its neighbours above and to the left, so a wrong filter or a row
// written at the wrong stride shows.
QImage Pattern(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 3) & 0xFF, (x * x + y * 11) & 0xFF, (x ^ y) & 0xFF));
    return image;
}

TEST_F(PngFile, ReadsBackPixelForPixel) {
    // Widths whose rows are no multiple of four bytes in RGB, and a single pixel.
    for (const QSize size : {QSize(465, 337), QSize(1, 1), QSize(3, 5), QSize(1000, 2)}) {
        const QImage image = Pattern(size.width(), size.height());
        ASSERT_TRUE(cli::WritePngFile(image, path_));
        QImage back;
        ASSERT_TRUE(back.load(QString::fromStdString(path_), "PNG")) << size.width() << "x" << size.height();
        ASSERT_EQ(back.size(), size);
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image) << size.width() << "x" << size.height();
    }
}

TEST_F(PngFile, DropsAlpha) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 40));
    ASSERT_TRUE(cli::WritePngFile(image, path_));
    QImage back(QString::fromStdString(path_));
    EXPECT_FALSE(back.hasAlphaChannel());
}

TEST_F(PngFile, AnUnwritablePathFails) {
    EXPECT_FALSE(cli::WritePngFile(Pattern(2, 2), "/nonexistent-folder/chart.png"));
}

}  // namespace
