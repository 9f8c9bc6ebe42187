#include "png_file.h"

#include <QByteArray>
#include <QFile>

#include <array>
#include <cstdint>

namespace cli {

namespace {

// CRC-32 of the PNG chunks (the polynomial of ISO 3309, reflected), one table of 256 entries.
const std::array<std::uint32_t, 256>& CrcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

void PutBigEndian(QByteArray& out, std::uint32_t v) {
    const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    out.append(bytes, 4);
}

// A chunk: length, type, data, and the CRC over type and data.
void PutChunk(QByteArray& out, const char (&type)[5], const char* data, qsizetype size) {
    PutBigEndian(out, static_cast<std::uint32_t>(size));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data, size);
    const auto& table = CrcTable();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (qsizetype k = start; k < out.size(); ++k)
        crc = table[(crc ^ static_cast<unsigned char>(out[k])) & 0xFF] ^ (crc >> 8);
    PutBigEndian(out, crc ^ 0xFFFFFFFFu);
}

}  // namespace

bool WritePngFile(const QImage& image, const std::string& path) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const qsizetype width = rgb.width();
    const qsizetype height = rgb.height();
    const qsizetype rowBytes = width * 3;

    // Each row: the filter type 2 ("up") and every byte minus the byte above it (the row above the
    // first one counts as zeros, so the first row is stored as it is).
    QByteArray filtered(height * (rowBytes + 1), Qt::Uninitialized);
    char* out = filtered.data();
    for (qsizetype y = 0; y < height; ++y) {
        const uchar* row = rgb.constScanLine(static_cast<int>(y));
        const uchar* above = y > 0 ? rgb.constScanLine(static_cast<int>(y - 1)) : nullptr;
        *out++ = 2;
        for (qsizetype x = 0; x < rowBytes; ++x)
            *out++ = static_cast<char>(above ? static_cast<uchar>(row[x] - above[x]) : row[x]);
    }
    // qCompress gives the zlib stream that IDAT holds, after a length of its own (4 bytes).
    const QByteArray deflated = qCompress(reinterpret_cast<const uchar*>(filtered.constData()), filtered.size(), 1);

    QByteArray png;
    png.reserve(deflated.size() + 64);
    png.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, adaptive filters, no interlace
    PutChunk(png, "IHDR", header.constData(), header.size());
    PutChunk(png, "IDAT", deflated.constData() + 4, deflated.size() - 4);
    PutChunk(png, "IEND", nullptr, 0);

    QFile file(QFile::decodeName(path.c_str()));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(png) == png.size() && file.flush();
}

}  // namespace cli
