// Plain text into RTF: the escaping of values printed into a report document. Text is UTF-8;
// the document's code page is Windows-1252.
#pragma once

#include <string>

// Writes every character of the UTF-8 text as itself except: tab as "\tab ", code 11 as
// "\line ", form feed as "\page ", carriage return as "\par ", "\" as "\\", "{" as "\{" and "}"
// as "\}". A line feed after a carriage return stays as it is; one without (the organizer keeps
// its notes with line feeds only) is written "\par ", so both end a paragraph. A character that Windows-1252 holds at 128 or above is
// written "\'hh" with the upper-case hexadecimal of its byte; any other character above 127 is
// written "\uN?" with N its UTF-16 code unit as a signed 16-bit number (two such words for a
// character beyond the 16-bit range). A byte that is not part of valid UTF-8 is taken as a
// Windows-1252 byte.
std::string EncodeRtfText(const std::string& text);

// The Windows-1252 byte of a code point, or -1 when the code page has none.
int Windows1252Byte(char32_t code_point);

// Windows-1252 text (what the template scanner reads out of a tag) as UTF-8. The five bytes
// the code page leaves undefined stand for the control characters of the same number.
std::string Windows1252ToUtf8(const std::string& text);
