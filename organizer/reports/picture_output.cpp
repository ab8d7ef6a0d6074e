// Pictures in a report document: from a file of the data folder, from a blob field, or from a
// user-defined function. Every picture is written as a metafile group (\pict) holding one
// stretched bitmap, sized by its TVqImageFormat, which the report's host may change.
#include <QImage>
#include <QString>
#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>

#include "organizer/reports/image_format.h"
#include "organizer/reports/metafile_writer.h"
#include "organizer/reports/rtf_report.h"
#include "platform/core/format.h"
#include "platform/db/field.h"

namespace {

// The picture formats a blob may hold, told by their first bytes.
const char* BlobPictureFormat(const std::string& bytes) {
  // The length is passed separately because a signature is matched as raw bytes. A blob shorter
  // than the signature does not match, so an empty blob ends at nullptr.
  const auto starts = [&](const char* signature, size_t length) {
    return bytes.size() >= length && bytes.compare(0, length, signature, length) == 0;
  };
  if (starts("\xFF\xD8\xFF", 3)) return "JPEG";
  if (starts("\x89PNG\r\n\x1A\n", 8)) return "PNG";
  // Four characters cover both GIF87a and GIF89a.
  if (starts("GIF8", 4)) return "GIF";
  if (starts("BM", 2)) return "BMP";
  return nullptr;
}

// The regular file name stands for inside folder (a relative name is taken from there), or
// empty when there is none.
std::string FileInFolder(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  if (folder.empty() || name.empty()) return std::string();
  std::error_code error;
  // Both paths are made canonical before they are compared, so links and ".." are resolved first.
  // A path that does not exist sets error and gives the empty result.
  const fs::path root = fs::canonical(folder, error);
  if (error) return std::string();
  const fs::path given(name);
  const fs::path file = fs::canonical(given.is_absolute() ? given : root / given, error);
  if (error || !fs::is_regular_file(file, error)) return std::string();
  // Compared part by part, not as text: folder /data/rep does not admit /data/reports/a.png,
  // because rep and reports differ. The name ../x.png resolves to /data/x.png, which leaves root
  // unmatched at rep.
  const auto mismatch = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (mismatch.first != root.end() || mismatch.second == file.end()) return std::string();
  return file.string();
}

// Indexed by the format's BorderStyle, 0 to 6; WritePicture uses entry 0, no border word, for a
// greater style.
const char* const kBorderWords[] = {"",         "\\brdrs",   "\\brdrdb", "\\brdrth",
                                    "\\brdrsh", "\\brdrdot", "\\brdrhair"};

}  // namespace

// A missing file, one outside the data folder and one that Qt cannot read all leave the picture
// null and give the same text in its place. Markup follows in either case.
void TVqRTF::WritePictureFile(const std::string& FileName, const TVqFormatSpec& Spec,
                              const std::string& Markup) {
  QImage picture;
  const std::string file = FileInFolder(DataFolder(), FileName);
  if (!file.empty()) picture.load(QString::fromStdString(file));
  if (picture.isNull()) {
    WriteOut(EncodeRtfText("#Can't load file " + FileName) + Markup);
    return;
  }
  WritePicture(picture, Spec);
  WriteOut(Markup);
}

// Unlike WritePictureFile, a blob that is not recognised or does not decode leaves no message,
// only Markup. The size test keeps the cast to int in range.
void TVqRTF::WriteBlobPicture(TField& Field, const TVqFormatSpec& Spec, const std::string& Markup) {
  const std::string bytes = Field.AsString();
  const char* format = BlobPictureFormat(bytes);
  QImage picture;
  if (format != nullptr && bytes.size() <= static_cast<size_t>(INT_MAX))
    picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                         static_cast<int>(bytes.size()), format);
  if (!picture.isNull()) WritePicture(picture, Spec);
  WriteOut(Markup);
}

void TVqRTF::WritePicture(const QImage& Picture, const TVqFormatSpec& Spec) {
  // This limit also keeps the casts to uint16_t below lossless.
  if (Picture.isNull() || Picture.width() > kMaxMetafileSide ||
      Picture.height() > kMaxMetafileSide)
    return;
  const int ppi = ScreenPixelsPerInch() > 0 ? ScreenPixelsPerInch() : 96;
  TMetafileSize size;
  // A picture pixel counts as 1/96 inch: 100 pixels at 120 per inch become 125 device pixels.
  size.Width = static_cast<int>(std::lround(Picture.width() * ppi / 96.0));
  size.Height = static_cast<int>(std::lround(Picture.height() * ppi / 96.0));
  size.PixelsPerInch = ppi;

  TVqImageFormat format(static_cast<uint16_t>(Picture.width()),
                        static_cast<uint16_t>(Picture.height()));
  if (OnImageFormat) OnImageFormat(Spec.Width, format);
  // Checked after the handler, which may have set another colour; an index past the palette falls
  // back to entry 0.
  if (format.BorderColor >= Palette().size())
    format.SetBorder(format.BorderStyle, format.BorderWidth, 0);
  // Also taken after the handler, so that a size it changes reaches the metafile: 25.4 mm gives
  // 2540.
  size.FrameWidth = static_cast<int>(std::lround(format.WidthMM * 100));
  size.FrameHeight = static_cast<int>(std::lround(format.HeightMM * 100));

  const bool windows_form = (Options() & eoGraphicsWmfCompatible) != 0;
  const std::string data =
      windows_form ? WindowsMetafile(Picture, size) : EnhancedMetafile(Picture, size);
  // The writers return nothing when a scaled side passes kMaxMetafileSide, as 30000 pixels at 120
  // per inch do (37500). Leaving here keeps a half-written group out of the document.
  if (data.empty()) return;

  long scale_x = format.ScaleX;
  long scale_y = format.ScaleY;
  // 25.4 mm gives 1440, one inch in twips.
  long width = std::lround(format.WidthMM * 5669 / 100);
  long height = std::lround(format.HeightMM * 5669 / 100);
  const char* word = "\\emfblip";
  if (windows_form) {
    // The Windows form ignores the format's scales and takes its size from the pixel fields: 96
    // pixels give 2540.
    scale_x = scale_y = 100;
    width = std::lround(format.WidthPx * 26.4596930676);
    height = std::lround(format.HeightPx * 26.4596930676);
    word = "\\wmetafile8";
  }
  const int color = AddColor(Palette()[format.BorderColor].TableEntry());
  std::string out = Format(
      "{\\pict\\picscalex%ld\\picscaley%ld\\piccropl0\\piccropr0\\piccropt0\\piccropb0"
      "\\picw%ld\\pich%ld%s%s\\brdrw%d\\brdrcf%d",
      scale_x, scale_y, width, height, word, kBorderWords[format.BorderStyle <= 6 ? format.BorderStyle : 0],
      format.BorderTwips, color);
  if ((Options() & eoGraphicsBinary) != 0) {
    // The count covers the data alone, not the space that ends the control word. Readers take that
    // many bytes unparsed, so braces in the data do no harm.
    out += "\\bin" + std::to_string(data.size()) + " " + data;
  } else {
    static const char kHex[] = "0123456789ABCDEF";
    out.reserve(out.size() + 1 + data.size() * 2);
    // Without this space the first hex digits would be read as part of the number after \brdrcf.
    out += ' ';
    for (const char c : data) {
      // The cast matters where char is signed: a byte of 0x80 or more would otherwise give a
      // negative index.
      out += kHex[static_cast<uint8_t>(c) >> 4];
      out += kHex[static_cast<uint8_t>(c) & 15];
    }
  }
  out += "\r}";
  WriteOut(out);
}
