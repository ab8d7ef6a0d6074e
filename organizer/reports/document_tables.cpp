// The document tables: reading the template's tables in pass 1, recording their places in
// pass 2 and writing them into the assembled document.
#include "organizer/reports/document_tables.h"

#include "organizer/reports/base_rtf_report.h"
#include "organizer/reports/report_errors.h"
#include "organizer/reports/rtf_syntax.h"
#include "platform/core/format.h"

namespace {

constexpr const char* kFontTableError = "Can't read font table from input file";
constexpr const char* kColorTableError = "Can't read color table from input file";


// The value of the control word "\" + word in a colour entry; -1 when the entry has none.
int ColorComponent(const std::string& entry, const std::string& word) {
  const std::string control = "\\" + word;
  for (size_t at = entry.find(control); at != std::string::npos; at = entry.find(control, at + 1)) {
    size_t i = at + control.size();
    if (i < entry.size() && IsRtfLetter(entry[i])) continue;  // a longer word
    int value = 0;
    const size_t first = i;
    while (i < entry.size() && IsRtfDigit(entry[i]) && value <= 255)
      value = value * 10 + (entry[i++] - '0');
    if (i == first || value > 255) throw EBadRtfFormat(kColorTableError);
    return value;
  }
  return -1;
}

}  // namespace

// ---- TVqColor

uint32_t TVqColor::AsColor() const { return red_ + green_ * 256u + blue_ * 65536u; }

void TVqColor::SetAsColor(uint32_t value) {
  red_ = static_cast<uint8_t>(value);
  green_ = static_cast<uint8_t>(value >> 8);
  blue_ = static_cast<uint8_t>(value >> 16);
}

std::string TVqColor::TableEntry() const {
  return Format("\\red%d\\green%d\\blue%d;", red_, green_, blue_);
}

// ---- pass 1: reading the template's tables

void TVqBaseRTFReport::ResetDocumentTables() {
  font_list_.Clear();
  color_list_.Clear();
  style_list_.Clear();
  info_list_.Clear();
  has_font_table_ = has_color_table_ = has_style_sheet_ = has_info_ = 0;
  template_colors_.clear();
  out_tabs_.clear();
}

void TVqBaseRTFReport::ReadTableGroups(TStringList& list, bool cut_group_is_error,
                                       const char* error) {
  // The table's "{" and word are consumed: walk its body, one nested group per entry, up to
  // the "}" that closes the table or the end of the template.
  size_t i = static_cast<size_t>(template_pos_ - 1);
  const size_t size = template_.size();
  while (i < size) {
    const char c = template_[i];
    if (c == '\\') {
      i = RtfSkipBackslash(template_, i);
    } else if (c == '}') {
      ++i;
      break;
    } else if (c == '{') {
      const size_t end = RtfGroupEnd(template_, i, 0);
      if (end == std::string::npos) {
        if (cut_group_is_error) throw EBadRtfFormat(error);
        i = size;
        break;
      }
      list.Add(template_.substr(i, end - i));
      i = end;
    } else {
      ++i;
    }
  }
  template_pos_ = static_cast<int32_t>(i) + 1;
  current_pos_ = template_pos_ - 1;
}

void TVqBaseRTFReport::ReadFontTable() {
  ReadTableGroups(font_list_, true, kFontTableError);
  // Every font takes the report's character set. The default character set (1) means the
  // system's code page, which a word processor elsewhere takes to be its own; the document's
  // text is Windows-1252 (ANSI_CHARSET, 0), so that is the set its fonts name then.
  const int charset = charset_ == kDefaultCharset ? kAnsiCharset : charset_;
  for (int line = 0; line < font_list_.Count(); ++line) {
    const std::string& font = font_list_[line];
    const size_t at = font.find("fcharset");
    if (at == std::string::npos) continue;
    size_t end = at + 8;
    while (end < font.size() && IsRtfDigit(font[end])) ++end;
    if (end == at + 8) throw EBadRtfFormat(kFontTableError);
    font_list_.Put(line, font.substr(0, at + 8) + std::to_string(charset) + font.substr(end));
  }
  WriteTablePosition(rkFontTable);
  has_font_table_ = 1;
}

void TVqBaseRTFReport::ReadColorTable() {
  const size_t start = static_cast<size_t>(template_pos_ - 1);
  const size_t end = RtfGroupEnd(template_, start, 1);
  if (end == std::string::npos) throw EBadRtfFormat(kColorTableError);
  const std::string table = template_.substr(start, end - 1 - start);
  // One colour per entry that names its red; the automatic entry (";" alone) becomes line 0.
  template_colors_.clear();
  color_list_.Clear();
  color_list_.Add(";");
  size_t from = 0;
  for (size_t semicolon = table.find(';'); semicolon != std::string::npos;
       from = semicolon + 1, semicolon = table.find(';', from)) {
    const std::string entry = table.substr(from, semicolon - from);
    const int red = ColorComponent(entry, "red");
    if (red < 0) continue;
    const int green = ColorComponent(entry, "green");
    const int blue = ColorComponent(entry, "blue");
    template_colors_.emplace_back(static_cast<uint8_t>(red),
                                  static_cast<uint8_t>(green < 0 ? 0 : green),
                                  static_cast<uint8_t>(blue < 0 ? 0 : blue));
    color_list_.Add(template_colors_.back().TableEntry());
  }
  template_pos_ = static_cast<int32_t>(end) + 1;
  current_pos_ = template_pos_ - 1;
  WriteTablePosition(rkColorTable);
  has_color_table_ = 1;
}

void TVqBaseRTFReport::ReadStyleSheet() {
  ReadTableGroups(style_list_, false, nullptr);
  WriteTablePosition(rkStyleSheet);
  has_style_sheet_ = 1;
}

void TVqBaseRTFReport::ReadInfoGroup() {
  ReadTableGroups(info_list_, false, nullptr);
  WriteTablePosition(rkInfoGroup);
  has_info_ = 1;
}

void TVqBaseRTFReport::WriteTablePosition(int32_t kind) {
  Assert(kind <= rkFontTable && kind >= rkInfoGroup, "Not a document table kind",
         "document_tables");
  WriteEmptyRecord(kind);
}

// ---- pass 2 and assembly

void TVqBaseRTFReport::AddOutTab(int32_t kind) {
  Assert(BodyStream() != nullptr, "The report has no body stream", "document_tables");
  TVqOutTab tab;
  tab.From = out_tabs_.empty() ? 0 : out_tabs_.back().To;
  tab.To = static_cast<int32_t>(BodyStream()->Position());
  tab.Kind = kind;
  out_tabs_.push_back(tab);
  // The table goes in here with its "{".
  WordEndsHere();
}

void TVqBaseRTFReport::WriteFontTable() {
  WriteOut("{\\fonttbl");
  for (int i = 0; i < font_list_.Count(); ++i) WriteOut(font_list_[i]);
  WriteOut("}");
  if (has_color_table_ == 0 && !color_list_.Empty()) WriteColorTable();
}

void TVqBaseRTFReport::WriteColorTable() {
  WriteOut("{\\colortbl");
  for (int i = 0; i < color_list_.Count(); ++i) WriteOut(color_list_[i]);
  WriteOut("}");
}

void TVqBaseRTFReport::WriteStyleSheet() {
  WriteOut("{\\stylesheet");
  for (int i = 0; i < style_list_.Count(); ++i) WriteOut(style_list_[i]);
  WriteOut("}");
}

void TVqBaseRTFReport::WriteInfoGroup() {
  WriteOut("{\\info");
  for (int i = 0; i < info_list_.Count(); ++i) WriteOut(info_list_[i]);
  WriteOut("}");
}

int TVqBaseRTFReport::AddColor(const std::string& entry) {
  for (int i = 0; i < color_list_.Count(); ++i)
    if (color_list_[i] == entry) return i;
  if (color_list_.Empty()) color_list_.Add(";");
  return color_list_.Add(entry);
}

void TVqBaseRTFReport::AssembleDocument() {
  TStream* body = BodyStream();
  TStream* out = CurrentOut();
  Assert(body != nullptr && out != nullptr, "The report has no body or document",
         "document_tables");
  body->SetPosition(0);
  out->SetPosition(0);
  int64_t copied = 0;
  for (const TVqOutTab& tab : out_tabs_) {
    if (tab.To > tab.From) {
      body->SetPosition(tab.From);
      out->CopyFrom(*body, tab.To - tab.From);
    }
    copied = tab.To;
    switch (tab.Kind) {
      case rkFontTable: WriteFontTable(); break;
      case rkColorTable: WriteColorTable(); break;
      case rkStyleSheet: WriteStyleSheet(); break;
      case rkInfoGroup: WriteInfoGroup(); break;
      default: break;
    }
  }
  // What follows the last recorded place (all of the body when none was recorded).
  const int64_t rest = body->Size() - copied;
  if (rest > 0) {
    body->SetPosition(copied);
    out->CopyFrom(*body, rest);
  }
}
