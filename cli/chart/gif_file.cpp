#include "cli/chart/gif_file.h"

#include <gif_lib.h>

#include <QString>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace cli {

namespace {

constexpr qsizetype PaletteSize = 256;

QRgb Rgb(graphics::TColor c) {
    return qRgb(static_cast<int>(graphics::RedOf(c)), static_cast<int>(graphics::GreenOf(c)),
                static_cast<int>(graphics::BlueOf(c)));
}

// a + (b - a) * weight per channel, opaque.
QRgb Blend(QRgb a, QRgb b, double weight) {
    const auto mix = [weight](int x, int y) { return static_cast<int>(x + (y - x) * weight + 0.5); };
    return qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
}

// giflib's output function: everything it writes goes into the QSaveFile.
int WriteToSaveFile(GifFileType* gif, const GifByteType* data, int length) {
    return static_cast<int>(static_cast<QSaveFile*>(gif->UserData)->write(reinterpret_cast<const char*>(data), length));
}

}  // namespace

GifFile::GifFile(std::string path, int width, int height, const std::vector<graphics::TColor>& lineColors)
    : out_(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()))), width_(width), height_(height) {
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    palette_ = {white, black};
    for (int k = 1; k < 16; ++k)
        palette_.push_back(Blend(black, white, k / 16.0));
    for (const graphics::TColor c : lineColors) {
        const QRgb rgb = Rgb(c);
        for (const QRgb entry :
             {rgb, Blend(rgb, white, 0.25), Blend(rgb, white, 0.5), Blend(rgb, white, 0.75), Blend(rgb, black, 0.5)})
            if (palette_.size() < PaletteSize && !palette_.contains(entry))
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
    for (qsizetype k = 0; k < PaletteSize; ++k)
        colours[k] = {static_cast<GifByteType>(qRed(palette_[k])), static_cast<GifByteType>(qGreen(palette_[k])),
                      static_cast<GifByteType>(qBlue(palette_[k]))};
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(PaletteSize), colours);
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

void GifFile::AddFrame(const QImage& frame, int delay) {
    auto* gif = static_cast<GifFileType*>(gif_);
    // Every pixel takes its nearest entry of the palette (Qt's own measure of nearness; the
    // colours drawn exactly, the lines', white and black, are found exactly).
    QImage current = frame.convertToFormat(QImage::Format_Indexed8, palette_);
    if (current.isNull() || current.width() != width_ || current.height() != height_)
        throw std::bad_alloc();

    // The rectangle in which this frame differs from the last: all of it for the first, one pixel
    // for a frame that repeats the last (a frame still needs its delay).
    int left = 0, top = 0, right = width_ - 1, bottom = height_ - 1;
    if (!previous_.isNull()) {
        left = width_;
        top = height_;
        right = -1;
        bottom = -1;
        for (int y = 0; y < height_; ++y) {
            const uchar* now = current.constScanLine(y);
            const uchar* before = previous_.constScanLine(y);
            for (int x = 0; x < width_; ++x)
                if (now[x] != before[x]) {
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
    // giflib masks the line in place, so it gets the frame's own writable rows.
    for (int y = top; y <= bottom; ++y)
        if (EGifPutLine(gif, current.scanLine(y) + left, width) == GIF_ERROR)
            Fail(gif->Error);
    previous_ = std::move(current);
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
