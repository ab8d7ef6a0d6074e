// Text files as the editor reads and writes them: the bytes of a file become UTF-8 text and
// go back to the same bytes. A file's encoding (UTF-8 with or without a byte-order mark,
// UTF-16 with its mark and an even length, or 8-bit Latin-1 for anything that is not valid
// UTF-8) and its kind of
// line break are found when it is read and used again when it is written, so that opening and
// saving a file unchanged gives back the file byte for byte.
#pragma once

#include <string>

#include "platform/core/stream.h"

enum class TTextEncoding { teUtf8, teUtf8Bom, teUtf16LE, teUtf16BE, teLatin1 };

// The line break new lines get, as found in a file.
enum class TLineBreak { lbLF, lbCRLF, lbCR };

struct TTextFile {
  std::string Text;                              // UTF-8, line breaks as in the file
  TTextEncoding Encoding = TTextEncoding::teUtf8;
  TLineBreak LineBreak = TLineBreak::lbLF;
};

// The text of bytes in the encoding they carry (see above).
TTextFile DecodeText(const std::string& bytes);
// The bytes of UTF-8 text in encoding. Text that Latin-1 cannot hold is written as UTF-8
// and encoding becomes teUtf8: no character is lost.
std::string EncodeText(const std::string& text, TTextEncoding& encoding);
// The first line break of text (LF when it has none).
TLineBreak FindLineBreak(const std::string& text);

// Reads a whole file through a read-only file stream. Throws EStreamError with the
// platform's message ("Cannot open file ...") when it cannot be read.
TTextFile ReadTextFile(const std::string& file_name);
// Creates (or overwrites) the file and writes text in encoding (which may change, see
// EncodeText). Throws EStreamError ("Cannot create file ...", "Stream write error").
void WriteTextFile(const std::string& file_name, const std::string& text,
                   TTextEncoding& encoding);
