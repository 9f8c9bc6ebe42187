#pragma once
// An animated GIF written frame by frame through giflib, with a fixed palette.
//
// A figure is drawn in a few known colours (its lines', black and white), plus the shades that
// antialiased text and round marks blend from them. The palette holds exactly those: white, black,
// a ramp of greys, and each line colour with its blends towards white and black; every pixel takes
// its nearest entry, by Qt's indexed conversion. No quantizer is needed, and every frame shares the
// one global palette.
//
// Each frame after the first holds only the rectangle in which it differs from the one before
// (shown over it, nothing disposed), so that the axes, labels and title that stay are stored once.
// The file appears only complete, as every figure: giflib writes into a QSaveFile, whose temporary
// file beside the target replaces it at Commit (keeping a replaced file's permissions); a writer
// destroyed before that removes it.

#include <QImage>
#include <QList>
#include <QSaveFile>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"

namespace cli {

class GifFile {
public:
    // Opens the file for frames of width x height pixels in colours near lineColors. Raises
    // std::runtime_error with the reason when the folder refuses the file.
    GifFile(std::string path, int width, int height, const std::vector<graphics::TColor>& lineColors);
    ~GifFile();
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;

    // A frame of width x height pixels, opaque, shown for delay hundredths of a second.
    void AddFrame(const QImage& frame, int delay);
    // Ends the file and puts it in the target's place.
    void Commit();

private:
    void Begin();  // the palette and the loop, after the file is open
    void Close();  // ends giflib's writing, if it has not ended
    [[noreturn]] void Fail(int gifError);

    QSaveFile out_;
    int width_;
    int height_;
    void* gif_ = nullptr;  // giflib's GifFileType, kept out of this header
    QList<QRgb> palette_;  // 256 entries
    QImage previous_;      // the last frame's indices; null before the first
};

}  // namespace cli
