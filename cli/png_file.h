#pragma once
// An opaque picture as a PNG file: 8-bit RGB, every row with the "up" filter, deflated at zlib's
// fastest level. For a chart (a vertical gradient under thin lines) this is a few times faster than
// a general PNG writer that tries every filter on every row, at a file size of the same order.

#include <QImage>

#include <string>

namespace cli {

// Writes image (its alpha ignored) to path; false when the file cannot be written.
bool WritePngFile(const QImage& image, const std::string& path);

}  // namespace cli
