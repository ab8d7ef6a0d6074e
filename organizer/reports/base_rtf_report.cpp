// The RTF report base: options, quote characters, file naming and value escaping. The scanner
// is in template_scanner.cpp, the document tables in document_tables.cpp.
#include "organizer/reports/base_rtf_report.h"

#include <sys/stat.h>

#include "organizer/reports/report_errors.h"
#include "organizer/reports/rtf_text.h"
#include "platform/core/format.h"

namespace {

constexpr uint8_t kDoubleOpen = 0x93;
constexpr uint8_t kDoubleClose = 0x94;
constexpr uint8_t kGuillemetOpen = 0xAB;
constexpr uint8_t kGuillemetClose = 0xBB;

}  // namespace

TVqBaseRTFReport::TVqBaseRTFReport()
    : palette_{{{0, 0, 0},
                {255, 0, 0},
                {255, 255, 0},
                {0, 255, 0},
                {255, 0, 255},
                {0, 0, 255},
                {0, 255, 255},
                {255, 255, 255},
                {128, 0, 0},
                {128, 128, 0},
                {0, 128, 0},
                {128, 0, 128},
                {0, 0, 128},
                {0, 128, 128},
                {128, 128, 128},
                {192, 192, 192}}} {
  SetOutFile("outfile.doc");
}

// ---- quote characters

bool TVqBaseRTFReport::IsQuoteOpen(uint8_t ch) const {
  return ch == '"' || ch == '\'' || ch == '`' || ch == '~' || ch == kDoubleOpen ||
         ch == kDoubleClose || ch == kGuillemetOpen || ch == kGuillemetClose;
}

bool TVqBaseRTFReport::IsQuoteClose(uint8_t open, uint8_t ch) const {
  switch (open) {
    case '"':
    case '\'':
    case '`':
    case '~': return ch == open;
    case kDoubleOpen:
    case kDoubleClose: return ch == kDoubleClose;
    case kGuillemetOpen:
    case kGuillemetClose: return ch == kGuillemetClose;
    default: return false;
  }
}

bool TVqBaseRTFReport::IsQuotedLiteral(const std::string& Text) const {
  if (Text.size() <= 2) return false;
  const uint8_t open = static_cast<uint8_t>(Text.front());
  const uint8_t close = static_cast<uint8_t>(Text.back());
  if (!IsQuoteOpen(open) || !IsQuoteClose(open, close)) return false;
  return Text.find(static_cast<char>(close), 1) == Text.size() - 1;
}

// ---- file naming and value escaping

std::string TVqBaseRTFReport::CreateFileName(const std::string& Dir,
                                             const std::string& Prefix) const {
  return CreateFileName(Dir, Prefix, ".doc");
}

std::string TVqBaseRTFReport::CreateFileName(const std::string& Dir, const std::string& Prefix,
                                             const std::string& Ext) const {
  std::string dir = Dir;
  if (!dir.empty()) {
    struct stat info {};
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
      throw EIOError("CreateFileName: directory " + Dir + " does not exist");
    if (dir.back() != '/') dir += '/';
  }
  std::string ext = Ext;
  if (!ext.empty() && ext.front() != '.') ext.insert(ext.begin(), '.');
  const uint32_t tick = static_cast<uint32_t>(Tick());
  const uint32_t random = Random().Below(65535);
  return dir + Prefix + Format("%X%04X", tick, random) + ext;
}

std::string TVqBaseRTFReport::EncodeRtfText(const std::string& Text) const {
  return ::EncodeRtfText(Text);
}
