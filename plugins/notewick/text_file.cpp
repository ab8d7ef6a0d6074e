// Reading and writing the editor's text files, with their encodings.
#include "plugins/notewick/text_file.h"

#include <QString>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Converts between file bytes and UTF-8 text and records the encoding and line break found.
// ReadTextFile loads the bytes and passes them to DecodeText, which tests for a byte-order mark,
// then for valid UTF-8, and takes Latin-1 as the last resort. WriteTextFile sends text through
// EncodeText and stores the result. The encoding is an in-out argument there, so the caller learns
// which one was really used.
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

bool StartsWith(const std::string& bytes, const char* prefix, size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

bool ValidUtf8(const std::string& bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    size_t extra = 0;
    uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, code = c & 0x07;
    } else {
      return false;
    }
    // The whole sequence must lie inside the bytes: in "ab" E2 82, i is 2 and extra is 2, which
    // reaches 4 of 4 bytes, so the sequence is cut short.
    if (i + extra >= n) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(bytes[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are no UTF-8.
    static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // The bytes C0 AF, for example, give 0x2F, which is below the 0x80 a two-byte form must reach.
    if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

std::string Utf16Bytes(const QString& text, bool little_endian) {
  std::string bytes;
  bytes.reserve(2 + 2 * static_cast<size_t>(text.size()));
  const auto put = [&](char16_t unit) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    bytes += little_endian ? low : high;
    bytes += little_endian ? high : low;
  };
  // The mark goes through put like any other unit, so it takes the right byte order: FF FE for
  // little-endian.
  put(0xFEFF);
  for (const QChar ch : text) put(ch.unicode());
  return bytes;
}

QString Utf16Text(const std::string& bytes, bool little_endian) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size() / 2));
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    text += QChar(static_cast<char16_t>(little_endian ? a | (b << 8) : (a << 8) | b));
  }
  return text;
}

}  // namespace

TLineBreak FindLineBreak(const std::string& text) {
  const size_t at = text.find_first_of("\r\n");
  if (at == std::string::npos || text[at] == '\n') return TLineBreak::lbLF;
  return at + 1 < text.size() && text[at + 1] == '\n' ? TLineBreak::lbCRLF : TLineBreak::lbCR;
}

TTextFile DecodeText(const std::string& bytes) {
  TTextFile file;
  // The marks come first because EF BB BF is itself valid UTF-8 and would otherwise stay in the
  // text as a character. A UTF-16 mark with an odd length falls through to Latin-1, since FF and
  // FE never occur in UTF-8.
  if (StartsWith(bytes, kUtf8Bom, 3)) {
    file.Encoding = TTextEncoding::teUtf8Bom;
    file.Text = QString::fromUtf8(bytes.data() + 3, static_cast<qsizetype>(bytes.size() - 3)).toStdString();
  } else if ((StartsWith(bytes, "\xFF\xFE", 2) || StartsWith(bytes, "\xFE\xFF", 2)) &&
             bytes.size() % 2 == 0) {
    const bool little_endian = bytes[0] == '\xFF';
    file.Encoding = little_endian ? TTextEncoding::teUtf16LE : TTextEncoding::teUtf16BE;
    file.Text = Utf16Text(bytes, little_endian).toStdString();
  } else if (ValidUtf8(bytes)) {
    file.Text = bytes;
  } else {
    file.Encoding = TTextEncoding::teLatin1;
    file.Text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
  }
  // The search runs on the decoded text, where CR and LF are neighbours even if the file was
  // UTF-16.
  file.LineBreak = FindLineBreak(file.Text);
  return file;
}

std::string EncodeText(const std::string& text, TTextEncoding& encoding) {
  const QString unicode = QString::fromStdString(text);
  switch (encoding) {
    case TTextEncoding::teUtf8:
      return text;
    case TTextEncoding::teUtf8Bom:
      return kUtf8Bom + text;
    case TTextEncoding::teUtf16LE:
    case TTextEncoding::teUtf16BE:
      return Utf16Bytes(unicode, encoding == TTextEncoding::teUtf16LE);
    case TTextEncoding::teLatin1:
      for (const QChar ch : unicode)
        if (ch.unicode() > 0xFF) {
          encoding = TTextEncoding::teUtf8;
          return text;
        }
      return unicode.toLatin1().toStdString();
  }
  return text;
}

TTextFile ReadTextFile(const std::string& file_name) {
  std::error_code error;
  // On POSIX systems a directory can be opened for reading, so it is turned away before the
  // stream. The error_code form does not throw; for a missing file it returns false and the stream
  // reports the failure.
  if (std::filesystem::is_directory(file_name, error))
    throw EStreamError("Cannot open file \"" + file_name + "\". " + std::strerror(EISDIR));
  TFileStream stream(file_name, TFileStream::fmOpenRead);
  std::string bytes(static_cast<size_t>(stream.Size()), '\0');
  stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return DecodeText(bytes);
}

void WriteTextFile(const std::string& file_name, const std::string& text,
                   TTextEncoding& encoding) {
  // A copy is used so that encoding changes only when the write has gone through. Converting
  // before the file is created means that a failure in the conversion leaves an existing file
  // alone.
  TTextEncoding chosen = encoding;
  const std::string bytes = EncodeText(text, chosen);
  TFileStream stream(file_name, TFileStream::fmCreate);
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  encoding = chosen;
}
