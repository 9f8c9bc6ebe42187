#pragma once
// What the picture tests read of a drawn image: where and how often a colour lies, and how far
// two pictures of one size lie apart. Colours are compared without their alpha.

#include <QImage>
#include <QRect>
#include <QRgb>

#include <algorithm>
#include <cstdlib>

namespace lumbra_test {

inline bool SameColour(QRgb a, QRgb b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); }

// How many pixels have the colour.
inline int CountColour(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += SameColour(image.pixel(x, y), colour);
    return count;
}

// The smallest rectangle that holds every pixel of the colour; empty when there is none.
inline QRect BoundsOf(const QImage& image, QRgb colour) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (SameColour(image.pixel(x, y), colour))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The part of a chart left of its legend, whose colour boxes would otherwise pass for drawn points.
// The legend is the only pure white inside the chart's bevel: no point of the programs is white.
inline QImage LeftOfLegend(const QImage& image) {
    int legend = image.width();
    for (int y = 10; y < image.height() - 10; ++y)
        for (int x = 10; x < legend; ++x)
            if (SameColour(image.pixel(x, y), 0xFFFFFF))
                legend = x;
    return image.copy(0, 0, legend, image.height());
}

// The mean difference of two pictures of the same size, per channel, from 0 to 255.
inline double MeanDifference(const QImage& a, const QImage& b) {
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// The largest difference of one colour channel between two pictures (255 if the sizes differ).
inline int MaxChannelDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 255;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max(
                {most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

}  // namespace lumbra_test
