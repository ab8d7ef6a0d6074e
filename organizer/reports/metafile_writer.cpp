// The enhanced and Windows metafile writers.
#include "organizer/reports/metafile_writer.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>

namespace {

constexpr uint32_t kSrcCopy = 0x00CC0020;  // the raster operation that copies the source
constexpr int kInfoHeaderSize = 40;        // BITMAPINFOHEADER
constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmrEof = 14;
constexpr uint32_t kEmrStretchDIBits = 81;
constexpr uint32_t kEnhancedSignature = 0x464D4520;  // " EMF"
constexpr uint16_t kMetaSetWindowOrg = 0x020B;
constexpr uint16_t kMetaSetWindowExt = 0x020C;
constexpr uint16_t kMetaStretchDIB = 0x0F43;
constexpr uint16_t kMetaEof = 0x0000;
constexpr int kMaxFrame = 2000000;  // hundredths of a millimetre: 20 m

// Little-endian output.
class Bytes {
 public:
  void U8(uint8_t v) { data_ += static_cast<char>(v); }
  void U16(uint32_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void I16(int v) { U16(static_cast<uint16_t>(static_cast<int16_t>(v))); }
  void I32(int v) { U32(static_cast<uint32_t>(v)); }
  void Append(const std::string& bytes) { data_ += bytes; }
  size_t Size() const { return data_.size(); }
  const std::string& Data() const { return data_; }

 private:
  std::string data_;
};

// A bottom-up 24-bit device-independent bitmap: its info header and its rows, each padded to
// four bytes.
struct Dib {
  std::string info;
  std::string bits;
};

Dib MakeDib(const QImage& source) {
  QImage image(source.size(), QImage::Format_RGB888);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.drawImage(0, 0, source);
  }
  const int width = image.width();
  const int height = image.height();
  const int stride = (width * 3 + 3) / 4 * 4;
  Dib dib;
  Bytes info;
  info.U32(kInfoHeaderSize);
  info.I32(width);
  info.I32(height);
  info.U16(1);   // planes
  info.U16(24);  // bits per pixel
  info.U32(0);   // no compression
  info.U32(static_cast<uint32_t>(stride) * static_cast<uint32_t>(height));
  info.I32(3780);  // 96 pixels per inch, in pixels per metre
  info.I32(3780);
  info.U32(0);
  info.U32(0);
  dib.info = info.Data();
  dib.bits.reserve(static_cast<size_t>(stride) * static_cast<size_t>(height));
  for (int y = height - 1; y >= 0; --y) {
    const uchar* line = image.constScanLine(y);
    std::string row(static_cast<size_t>(stride), '\0');
    for (int x = 0; x < width; ++x) {
      row[static_cast<size_t>(x) * 3] = static_cast<char>(line[x * 3 + 2]);  // blue
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<char>(line[x * 3 + 1]);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<char>(line[x * 3]);  // red
    }
    dib.bits += row;
  }
  return dib;
}

bool Writable(const QImage& image, const TMetafileSize& size) {
  const auto fits = [](int side) { return side >= 1 && side <= kMaxMetafileSide; };
  return !image.isNull() && fits(image.width()) && fits(image.height()) && fits(size.Width) &&
         fits(size.Height) && size.PixelsPerInch > 0;
}

}  // namespace

std::string EnhancedMetafile(const QImage& image, const TMetafileSize& size) {
  if (!Writable(image, size)) return std::string();
  const Dib dib = MakeDib(image);
  constexpr uint32_t kHeaderSize = 108;
  constexpr uint32_t kStretchFixed = 80;
  constexpr uint32_t kEofSize = 20;
  const uint32_t stretch_size =
      kStretchFixed + static_cast<uint32_t>(dib.info.size() + dib.bits.size());
  const uint32_t total = kHeaderSize + stretch_size + kEofSize;
  // The frame, and a reference device on which the bitmap's rectangle has exactly the frame's
  // size, so that readers draw the picture filling its frame.
  const auto frame = [&](int frame_side, int side) {
    if (frame_side > 0) return std::min(frame_side, kMaxFrame);
    return static_cast<int>((static_cast<int64_t>(side) * 2540 + size.PixelsPerInch / 2) /
                            size.PixelsPerInch);
  };
  const int frame_width = std::max(frame(size.FrameWidth, size.Width), 1);
  const int frame_height = std::max(frame(size.FrameHeight, size.Height), 1);

  Bytes out;
  out.U32(kEmrHeader);
  out.U32(kHeaderSize);
  out.I32(0);  // bounds, inclusive, in device pixels
  out.I32(0);
  out.I32(size.Width - 1);
  out.I32(size.Height - 1);
  out.I32(0);  // frame, inclusive, in hundredths of a millimetre
  out.I32(0);
  out.I32(frame_width - 1);
  out.I32(frame_height - 1);
  out.U32(kEnhancedSignature);
  out.U32(0x10000);  // version
  out.U32(total);
  out.U32(3);  // records
  out.U16(1);  // handles (the reserved one)
  out.U16(0);
  out.U32(0);  // no description
  out.U32(0);
  out.U32(0);  // no palette
  out.I32(size.Width * 100);  // reference device in pixels, in millimetres, in micrometres
  out.I32(size.Height * 100);
  out.I32(frame_width);
  out.I32(frame_height);
  out.U32(0);  // no pixel format
  out.U32(0);
  out.U32(0);  // no OpenGL
  out.I32(frame_width * 1000);
  out.I32(frame_height * 1000);

  out.U32(kEmrStretchDIBits);
  out.U32(stretch_size);
  out.I32(0);
  out.I32(0);
  out.I32(size.Width - 1);
  out.I32(size.Height - 1);
  out.I32(0);  // destination origin
  out.I32(0);
  out.I32(0);  // source origin and size
  out.I32(0);
  out.I32(image.width());
  out.I32(image.height());
  out.U32(kStretchFixed);  // bitmap info, right after the fixed part
  out.U32(static_cast<uint32_t>(dib.info.size()));
  out.U32(kStretchFixed + static_cast<uint32_t>(dib.info.size()));  // bits after it
  out.U32(static_cast<uint32_t>(dib.bits.size()));
  out.U32(0);  // the bitmap holds colours, no palette indexes
  out.U32(kSrcCopy);
  out.I32(size.Width);
  out.I32(size.Height);
  out.Append(dib.info);
  out.Append(dib.bits);

  out.U32(kEmrEof);
  out.U32(kEofSize);
  out.U32(0);   // no palette entries
  out.U32(16);  // where they would be
  out.U32(kEofSize);
  return out.Data();
}

std::string WindowsMetafile(const QImage& image, const TMetafileSize& size) {
  if (!Writable(image, size)) return std::string();
  const Dib dib = MakeDib(image);
  constexpr uint32_t kHeaderWords = 9;
  constexpr uint32_t kWindowWords = 5;
  constexpr uint32_t kEofWords = 3;
  const uint32_t stretch_words = 14 + static_cast<uint32_t>(dib.info.size() + dib.bits.size()) / 2;
  const uint32_t total_words = kHeaderWords + 2 * kWindowWords + stretch_words + kEofWords;

  Bytes out;
  out.U16(1);  // in memory
  out.U16(kHeaderWords);
  out.U16(0x0300);  // version
  out.U32(total_words);
  out.U16(0);  // no objects
  out.U32(stretch_words);
  out.U16(0);

  out.U32(kWindowWords);
  out.U16(kMetaSetWindowOrg);
  out.I16(0);  // y, x
  out.I16(0);
  out.U32(kWindowWords);
  out.U16(kMetaSetWindowExt);
  out.I16(size.Height);
  out.I16(size.Width);

  out.U32(stretch_words);
  out.U16(kMetaStretchDIB);
  out.U32(kSrcCopy);
  out.U16(0);  // colours, no palette indexes
  out.I16(image.height());  // source height, width, y, x
  out.I16(image.width());
  out.I16(0);
  out.I16(0);
  out.I16(size.Height);  // destination height, width, y, x
  out.I16(size.Width);
  out.I16(0);
  out.I16(0);
  out.Append(dib.info);
  out.Append(dib.bits);

  out.U32(kEofWords);
  out.U16(kMetaEof);
  return out.Data();
}
