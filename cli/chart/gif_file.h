#pragma once
// An animated GIF written frame by frame through giflib, with a fixed palette.
//
// A figure is drawn in a few known colours (its lines', black and white), plus the shades that
// antialiased text and round marks blend from them. The palette holds exactly those: white, black,
// a ramp of greys, and each line colour with its blends towards white and black; every pixel takes
// its nearest entry. No quantizer is needed, and every frame shares the one global palette.
//
// Each frame after the first holds only the rectangle in which it differs from the one before
// (shown over it, nothing disposed), so that the axes, labels and title that stay are stored once.
// The file appears only complete, as every figure: giflib writes into a QSaveFile, whose temporary
// file beside the target replaces it at Commit (keeping a replaced file's permissions); a writer
// destroyed before that removes it.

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

    // A frame of width x height pixels, 0xffRRGGBB each, row after row, shown for delay hundredths
    // of a second.
    void AddFrame(const std::uint32_t* pixels, int delay);
    // Ends the file and puts it in the target's place.
    void Commit();

private:
    void Begin();  // the palette and the loop, after the file is open
    void Close();  // ends giflib's writing, if it has not ended
    std::uint8_t Nearest(std::uint32_t rgb);
    [[noreturn]] void Fail(int gifError);

    QSaveFile out_;
    int width_;
    int height_;
    void* gif_ = nullptr;                 // giflib's GifFileType, kept out of this header
    std::vector<std::uint32_t> palette_;  // 0xRRGGBB, 256 entries
    std::vector<std::uint8_t> previous_;  // the last frame's indices; empty before the first
    std::vector<std::uint8_t> current_;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> cache_;  // hashed by colour, open addressing
};

}  // namespace cli
