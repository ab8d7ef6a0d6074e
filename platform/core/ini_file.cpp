// TIniFile: reading and rewriting Windows-style INI files that several programs share.
#include "platform/core/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/core/file_descriptor.h"
#include "platform/core/string_list.h"

namespace {

// Parse strips these three bytes so that a header on the first line starts with "[", and Join puts
// them back.
constexpr const char kBom[] = "\xEF\xBB\xBF";

// The file's lines and the form they were written in.
struct IniText {
  // Without their line ends.
  std::vector<std::string> lines;
  bool crlf = false;  // lines end in CR LF
  bool bom = false;   // the file starts with a UTF-8 byte-order mark
};

// Splits at LF and drops one CR before it. A single CR LF line sets crlf for the whole text, so
// "a\r\nb\n" comes back from Join as "a\r\nb\r\n". Text that ends in a line break gives no extra
// empty line after it.
IniText Parse(std::string content) {
  IniText text;
  if (content.compare(0, 3, kBom) == 0) {
    text.bom = true;
    content.erase(0, 3);
  }
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      text.crlf = true;
    }
    text.lines.push_back(std::move(line));
    // For a last line without LF this lands one past the size, which ends the loop.
    start = end + 1;
  }
  return text;
}

// Every line gets a line end, so a file whose last line had none gains one when it is rewritten.
std::string Join(const IniText& text) {
  const char* eol = text.crlf ? "\r\n" : "\n";
  std::string out = text.bom ? kBom : "";
  for (const std::string& line : text.lines) out += line + eol;
  return out;
}

// A "[name]" line: the name between the bracket and the last "]" (or the line's end).
bool SectionHeader(const std::string& line, std::string& name) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed[0] != '[') return false;
  // The last "]" counts, so a name may hold brackets: "[a]b]" names "a]b". Without a "]" the rest
  // of the line is the name; a lone "[" gives an empty one.
  const size_t close = trimmed.rfind(']');
  name = Trim(trimmed.substr(1, (close == std::string::npos ? trimmed.size() : close) - 1));
  return true;
}

// A "key=value" line that is neither a comment nor a section header.
bool KeyLine(const std::string& line, std::string& key, std::string& value) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '[') return false;
  // The first "=" splits the line, so "Value=a=b;c" has the value "a=b;c". A ";" starts a comment
  // at the beginning of a line only.
  const size_t equals = trimmed.find('=');
  if (equals == std::string::npos) return false;
  key = Trim(trimmed.substr(0, equals));
  value = Trim(trimmed.substr(equals + 1));
  return true;
}

// At least two characters are needed, or a lone quote would count as both its opening and its
// closing one.
bool Quoted(const std::string& value) {
  return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
         value.back() == value.front();
}

// Takes off one pair and leaves quotes further in alone; there is no escaping.
std::string DecodeValue(const std::string& stored) {
  return Quoted(stored) ? stored.substr(1, stored.size() - 2) : stored;
}

// A line break left in a value would begin a new line in the file, which the next Parse could take
// for a header or a key. CR and LF are replaced one by one, so CR LF becomes two blanks.
std::string SingleLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// Counterpart of KeyLine and DecodeValue: the first trims the stored value, the second takes off a
// pair of quotes. Text that would lose something to either gets an outer pair, so 'x' is stored as
// "'x'" and reads back with its single quotes.
std::string EncodeValue(const std::string& value) {
  std::string line = SingleLine(value);
  if (line != Trim(line) || Quoted(line)) return '"' + line + '"';
  return line;
}

// Lines [first, end) of a section: first is its header line.
struct SectionRange {
  size_t first = 0;
  size_t end = 0;
};

// Finds the first section of that name; its range runs to the next header or the end of the text.
// Lines before the first header belong to no range. The range is set only when true is returned.
bool FindSection(const IniText& text, const std::string& section, SectionRange& range) {
  std::string name;
  for (size_t i = 0; i < text.lines.size(); ++i) {
    if (!SectionHeader(text.lines[i], name) || !SameText(name, section)) continue;
    range.first = i;
    range.end = i + 1;
    while (range.end < text.lines.size() && !SectionHeader(text.lines[range.end], name)) ++range.end;
    return true;
  }
  return false;
}

// Index of the key's first line in the range; false when absent.
bool FindKey(const IniText& text, const SectionRange& range, const std::string& ident,
             size_t& index, std::string* value = nullptr) {
  // The search starts below the header line; index and value stay untouched when the key is
  // absent.
  std::string key, stored;
  for (size_t i = range.first + 1; i < range.end; ++i) {
    if (!KeyLine(text.lines[i], key, stored) || !SameText(key, ident)) continue;
    index = i;
    if (value) *value = DecodeValue(stored);
    return true;
  }
  return false;
}

// Takes no lock. A file that cannot be opened gives an empty text, in which no section is found,
// and that is how the reads arrive at their defaults.
IniText Load(const std::string& file_name) {
  std::ifstream in(file_name, std::ios::binary);
  if (!in) return {};
  std::ostringstream content;
  content << in.rdbuf();
  return Parse(content.str());
}

// Takes the sign first, then the base prefix, then the digits: "0x10" leaves "10" in base 16,
// which is 16. result is set only on success.
bool ParseInteger(const std::string& text, int& result) {
  std::string digits = Trim(text);
  bool negative = false;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    negative = digits[0] == '-';
    digits.erase(0, 1);
  }
  int base = 10;
  if (!digits.empty() && digits[0] == '$') {
    base = 16;
    digits.erase(0, 1);
  } else if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.erase(0, 2);
  }
  // A bare sign or prefix, such as "-" or "$", has no digits left here.
  if (digits.empty()) return false;
  long long value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, error] = std::from_chars(digits.data(), end, value, base);
  // Parsing must reach the end of the text: "9.5" stops at the point and is refused.
  if (error != std::errc() || ptr != end) return false;
  if (negative) value = -value;
  // Hexadecimal values name bit patterns: $FFFFFFFF is -1, as a 32-bit colour would be.
  if (base == 16 && !negative && value > INT_MAX && value <= 0xFFFFFFFFLL)
    value -= 0x100000000LL;
  // The wider type lets 2147483648 be read and refused here instead of overflowing, while
  // -2147483648 still passes.
  if (value < INT_MIN || value > INT_MAX) return false;
  result = static_cast<int>(value);
  return true;
}

[[noreturn]] void WriteFailed(const std::string& file_name) {
  throw EIniFileException("Unable to write to " + file_name);
}


// Reads at explicit offsets until a read returns nothing, so it needs neither the file's size nor
// the descriptor's position. On false, content may hold a part of the file.
bool ReadAll(int fd, std::string& content) {
  content.clear();
  char buffer[8192];
  off_t offset = 0;
  for (;;) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    content.append(buffer, static_cast<size_t>(got));
    offset += got;
  }
}

// A write may take fewer bytes than offered, so done moves on by what was taken. Zero bytes count
// as failure, or the loop could run forever. The file is not shortened; that is left to the
// caller.
bool WriteAll(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t put = pwrite(fd, content.data() + done, content.size() - done,
                               static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

// The file a name stands for: a symbolic link is followed, so that a rewrite replaces the
// file it points at and the link stays.
std::string TargetOf(const std::string& file_name) {
  // Fails for a file that does not exist yet; the name is then used as given and Update creates
  // the file.
  char* resolved = realpath(file_name.c_str(), nullptr);
  if (!resolved) return file_name;
  std::string target = resolved;
  free(resolved);
  return target;
}

// Puts content in place of the file at path: a new file beside it, renamed over the old one
// (with mode the old one's permissions). Where the folder takes no new file, the locked file
// itself is rewritten.
bool Replace(const std::string& path, int locked_fd, mode_t mode, const std::string& content) {
  std::string temp = path + ".XXXXXX";
  // mkstemp fills in the X's inside temp itself, so temp holds the real name for the rename and
  // the unlink below.
  const int temp_fd = mkstemp(temp.data());
  if (temp_fd < 0) {
    // Cutting to the new size matters when the text shrinks: after 80 bytes written over 100, the
    // last 20 old ones would otherwise remain.
    return WriteAll(locked_fd, content) &&
           ftruncate(locked_fd, static_cast<off_t>(content.size())) == 0 &&
           fdatasync(locked_fd) == 0;
  }
  FileDescriptor file(temp_fd);
  // The order counts. The data is synced and the file closed without error before the rename, so
  // the name never passes to a text that failed to be written. mkstemp creates the file for its
  // owner alone, hence the fchmod. release() gives the descriptor up so that close is called here
  // and its result checked.
  const bool written = fchmod(temp_fd, mode) == 0 && WriteAll(temp_fd, content) &&
                       fdatasync(temp_fd) == 0 && close(file.release()) == 0 &&
                       rename(temp.c_str(), path.c_str()) == 0;
  if (!written) unlink(temp.c_str());
  return written;
}

// Reads the file under an exclusive lock, lets change edit its lines and, when change says
// it changed them, writes them back before the lock is released.
void Update(const std::string& file_name, const std::function<bool(IniText&)>& change) {
  const std::string path = TargetOf(file_name);
  for (;;) {
    // O_CREAT gives even the first write a file to lock. The descriptor is opened anew in each
    // round, because the lock belongs to the opened file and not to its name.
    FileDescriptor file(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (file.get() < 0) WriteFailed(file_name);
    while (flock(file.get(), LOCK_EX) != 0)
      if (errno != EINTR) WriteFailed(file_name);
    // locked describes the file behind the descriptor, current the one the path names now. If they
    // differ, the lock is on a replaced file: writing from its text would undo the other writer's
    // change, so the loop starts over with the new file.
    struct stat locked {}, current {};
    if (fstat(file.get(), &locked) != 0) WriteFailed(file_name);
    // Another writer may have put a new file in place while this one waited for the lock.
    if (stat(path.c_str(), &current) != 0 || current.st_ino != locked.st_ino ||
        current.st_dev != locked.st_dev)
      continue;
    std::string content;
    if (!ReadAll(file.get(), content)) WriteFailed(file_name);
    IniText text = Parse(std::move(content));
    // With nothing changed the file is not rewritten.
    if (!change(text)) return;
    // The mask keeps the permission bits of st_mode and drops those for the file type. The
    // descriptor, and the lock with it, lives until after the rename.
    if (!Replace(path, file.get(), locked.st_mode & 07777, Join(text))) WriteFailed(file_name);
    return;
  }
}

}  // namespace

// A key that is present with an empty value gives the empty string, not the default.
std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& default_value) const {
  const IniText text = Load(file_name_);
  SectionRange range;
  size_t index = 0;
  std::string value;
  if (FindSection(text, section, range) && FindKey(text, range, ident, index, &value)) return value;
  return default_value;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& ident,
                          int default_value) const {
  int value = 0;
  // A missing key reads as "", which ParseInteger refuses just as it does an empty value, so both
  // give the default.
  return ParseInteger(ReadString(section, ident, ""), value) ? value : default_value;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident,
                        bool default_value) const {
  return ReadInteger(section, ident, default_value ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& ident,
                           double default_value) const {
  std::string text = ReadString(section, ident, "");
  // std::from_chars takes a leading minus but no plus.
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  if (text.empty()) return default_value;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && ptr == end ? value : default_value;
}

bool TIniFile::SectionExists(const std::string& section) const {
  SectionRange range;
  return FindSection(Load(file_name_), section, range);
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  const IniText text = Load(file_name_);
  SectionRange range;
  size_t index = 0;
  return FindSection(text, section, range) && FindKey(text, range, ident, index);
}

void TIniFile::ReadSection(const std::string& section, TStringList& keys) const {
  TStringList values;
  ReadSectionValues(section, values);
  keys.Clear();
  for (int i = 0; i < values.Count(); ++i) keys.Add(values.Names(i));
}

// A name that heads two sections is listed twice.
void TIniFile::ReadSections(TStringList& sections) const {
  sections.Clear();
  std::string name;
  for (const std::string& line : Load(file_name_).lines)
    if (SectionHeader(line, name)) sections.Add(name);
}

void TIniFile::ReadSectionValues(const std::string& section, TStringList& values) const {
  values.Clear();
  const IniText text = Load(file_name_);
  SectionRange range;
  if (!FindSection(text, section, range)) return;
  // Keys already taken; a later line with the same key is left out, in keeping with ReadString,
  // which finds the first.
  TStringList seen;
  std::string key, stored;
  for (size_t i = range.first + 1; i < range.end; ++i) {
    if (!KeyLine(text.lines[i], key, stored) || seen.IndexOf(key) >= 0) continue;
    seen.Add(key);
    values.Add(key + "=" + DecodeValue(stored));
  }
}

// Encodes the value once, then edits the text under the lock in one of three ways: append a new
// section, replace the key's line, or insert a new key.
void TIniFile::WriteString(const std::string& section, const std::string& ident,
                           const std::string& value) {
  const std::string line_value = EncodeValue(value);
  Update(file_name_, [&](IniText& text) {
    SectionRange range;
    if (!FindSection(text, section, range)) {
      // A blank line sets the new section off, unless the file is empty or already ends in one.
      if (!text.lines.empty() && !Trim(text.lines.back()).empty()) text.lines.emplace_back();
      text.lines.push_back("[" + SingleLine(section) + "]");
      text.lines.push_back(SingleLine(ident) + "=" + line_value);
      return true;
    }
    size_t index = 0;
    if (FindKey(text, range, ident, index)) {
      std::string key, stored;
      // Read again for the key as the file spells it. The line is rebuilt from that, so an indent
      // or blanks around "=" are dropped.
      KeyLine(text.lines[index], key, stored);
      const std::string line = key + "=" + line_value;
      // The whole line is compared: "Top = 20" is still rewritten as "Top=20" when 20 is written.
      if (text.lines[index] == line) return false;
      text.lines[index] = line;
      return true;
    }
    // A new key goes after the section's last key, before the blank lines that end it.
    size_t after = range.first + 1;
    std::string key, stored;
    for (size_t i = range.first + 1; i < range.end; ++i)
      if (KeyLine(text.lines[i], key, stored)) after = i + 1;
    text.lines.insert(text.lines.begin() + static_cast<std::ptrdiff_t>(after),
                      SingleLine(ident) + "=" + line_value);
    return true;
  });
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
  WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::WriteFloat(const std::string& section, const std::string& ident, double value) {
  char buffer[64];
  // to_chars writes no terminating zero, so the string is built up to result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  WriteString(section, ident, std::string(buffer, result.ptr));
}

void TIniFile::EraseSection(const std::string& section) {
  Update(file_name_, [&](IniText& text) {
    SectionRange range;
    if (!FindSection(text, section, range)) return false;
    // The range takes in the header and the comments and blank lines up to the next header. A
    // later section of the same name stays.
    text.lines.erase(text.lines.begin() + static_cast<std::ptrdiff_t>(range.first),
                     text.lines.begin() + static_cast<std::ptrdiff_t>(range.end));
    return true;
  });
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  Update(file_name_, [&](IniText& text) {
    SectionRange range;
    size_t index = 0;
    if (!FindSection(text, section, range) || !FindKey(text, range, ident, index)) return false;
    // Removes the first matching line; a later line with the same key is then the one that reads
    // find.
    text.lines.erase(text.lines.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
  });
}
