#include "cli/chart/gif_file.h"

#include <gif_lib.h>

#include <QString>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace cli {

namespace {

constexpr std::size_t PaletteSize = 256;
constexpr std::size_t CacheSize = 1 << 12;      // a power of two
constexpr std::uint32_t NoColour = 0xFF000000;  // never a pixel's 0xRRGGBB

std::uint32_t Rgb(graphics::TColor c) {
    return (graphics::RedOf(c) << 16) | (graphics::GreenOf(c) << 8) | graphics::BlueOf(c);
}

// a + (b - a) * weight per channel.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, double weight) {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(x + (y - x) * weight + 0.5) << shift;
    }
    return out;
}

int Distance(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift : {16, 8, 0}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// giflib's output function: everything it writes goes into the QSaveFile.
int WriteToSaveFile(GifFileType* gif, const GifByteType* data, int length) {
    return static_cast<int>(static_cast<QSaveFile*>(gif->UserData)->write(reinterpret_cast<const char*>(data), length));
}

}  // namespace

GifFile::GifFile(std::string path, int width, int height, const std::vector<graphics::TColor>& lineColors)
    : out_(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()))),
      width_(width),
      height_(height),
      cache_(CacheSize, {NoColour, 0}) {
    const std::uint32_t white = 0xFFFFFF, black = 0x000000;
    palette_ = {white, black};
    for (int k = 1; k < 16; ++k)
        palette_.push_back(Blend(black, white, k / 16.0));
    for (const graphics::TColor c : lineColors) {
        const std::uint32_t rgb = Rgb(c);
        for (const std::uint32_t entry :
             {rgb, Blend(rgb, white, 0.25), Blend(rgb, white, 0.5), Blend(rgb, white, 0.75), Blend(rgb, black, 0.5)})
            if (palette_.size() < PaletteSize && std::find(palette_.begin(), palette_.end(), entry) == palette_.end())
                palette_.push_back(entry);
    }
    palette_.resize(PaletteSize, black);

    if (!out_.open(QIODevice::WriteOnly))
        throw std::runtime_error(out_.errorString().toStdString());
    int error = 0;
    gif_ = EGifOpen(&out_, WriteToSaveFile, &error);
    if (!gif_)
        Fail(error);
    try {
        Begin();
    } catch (...) {
        Close();  // no destructor runs for a constructor that raises
        throw;
    }
}

void GifFile::Begin() {
    auto* gif = static_cast<GifFileType*>(gif_);
    EGifSetGifVersion(gif, true);
    GifColorType colours[PaletteSize];
    for (std::size_t k = 0; k < PaletteSize; ++k)
        colours[k] = {static_cast<GifByteType>(palette_[k] >> 16), static_cast<GifByteType>(palette_[k] >> 8),
                      static_cast<GifByteType>(palette_[k])};
    ColorMapObject* map = GifMakeMapObject(PaletteSize, colours);
    if (!map)
        throw std::bad_alloc();
    const int written = EGifPutScreenDesc(gif, width_, height_, 8, 0, map);
    GifFreeMapObject(map);
    if (written == GIF_ERROR)
        Fail(gif->Error);
    // The application block that makes viewers loop the animation for ever.
    GifByteType loop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR)
        Fail(gif->Error);
}

// The QSaveFile discards what it holds unless it has been committed.
GifFile::~GifFile() { Close(); }

void GifFile::Close() {
    if (gif_) {
        int error = 0;
        EGifCloseFile(static_cast<GifFileType*>(gif_), &error);
    }
    gif_ = nullptr;
}

void GifFile::Fail(int gifError) {
    if (gifError == E_GIF_ERR_WRITE_FAILED)
        throw std::runtime_error(out_.errorString().toStdString());
    const char* text = GifErrorString(gifError);
    throw std::runtime_error(text ? text : "Unknown error");
}

std::uint8_t GifFile::Nearest(std::uint32_t rgb) {
    auto& slot = cache_[(rgb * 2654435761u >> 20) & (CacheSize - 1)];
    if (slot.first == rgb)
        return slot.second;
    std::size_t best = 0;
    int bestDistance = Distance(rgb, palette_[0]);
    for (std::size_t k = 1; k < palette_.size() && bestDistance > 0; ++k) {
        const int d = Distance(rgb, palette_[k]);
        if (d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    }
    slot = {rgb, static_cast<std::uint8_t>(best)};
    return slot.second;
}

void GifFile::AddFrame(const std::uint32_t* pixels, int delay) {
    auto* gif = static_cast<GifFileType*>(gif_);
    const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    current_.resize(count);
    for (std::size_t k = 0; k < count; ++k)
        current_[k] = Nearest(pixels[k] & 0xFFFFFF);

    // The rectangle in which this frame differs from the last: all of it for the first, one pixel
    // for a frame that repeats the last (a frame still needs its delay).
    int left = 0, top = 0, right = width_ - 1, bottom = height_ - 1;
    if (!previous_.empty()) {
        left = width_;
        top = height_;
        right = -1;
        bottom = -1;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const std::size_t k = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x;
                if (current_[k] != previous_[k]) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        if (right < 0)
            left = top = right = bottom = 0;
    }
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR)
        Fail(gif->Error);
    const int width = right - left + 1;
    if (EGifPutImageDesc(gif, left, top, width, bottom - top + 1, false, nullptr) == GIF_ERROR)
        Fail(gif->Error);
    for (int y = top; y <= bottom; ++y)
        if (EGifPutLine(gif, &current_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + left], width) ==
            GIF_ERROR)
            Fail(gif->Error);
    previous_.swap(current_);
}

void GifFile::Commit() {
    int error = 0;
    const int closed = EGifCloseFile(static_cast<GifFileType*>(gif_), &error);
    gif_ = nullptr;
    if (closed == GIF_ERROR)
        Fail(error);
    // A full disk shows only here, when the buffered rest reaches the file.
    if (!out_.commit())
        throw std::runtime_error(out_.errorString().toStdString());
}

}  // namespace cli
