// TVqBaseRTFReport: the report base for RTF documents. Beside the RTF options (character set,
// language, picture and value options) it holds the three parts of a run that know RTF:
//
// - the template scanner (template_scanner.cpp): the first-pass reader that walks the raw
//   template bytes, writes the text, verbatim, table-row and table-position records on its way
//   and stops at the next tag, a text between two typed backslashes ("\\" or \'5c in the RTF);
//   SplitTag separates what the author typed in a tag from the markup a word processor put in
//   it, and CommandLineTail lets a block command that stands alone take its paragraph mark;
// - the document tables (document_tables.cpp): the template's font, colour and style tables
//   and information group are read into lists in pass 1 and removed from the copied text;
//   insertions may extend the lists; pass 2 records where each table stood in the body, and the
//   document is assembled from the body with the final tables written in at those places;
// - file naming and value escaping (this file).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "organizer/reports/base_report.h"
#include "organizer/reports/document_tables.h"

// Options of an RTF report (bits).
enum TVqRTFOption : uint8_t {
  eoGraphicsWmfCompatible = 1,    // pictures as Windows metafiles instead of enhanced ones
  eoGraphicsBinary = 2,           // picture data as \bin instead of hexadecimal
  eoClearMissedFields = 4,        // a value that cannot be resolved prints nothing, not its tag
  eoDotAsColon = 8,               // alias.field is read like alias:field
  eoNumericFormatClearZero = 16,  // a formatted number of zeros only prints nothing
};
using TVqRTFOptions = uint8_t;

class TVqBaseRTFReport : public TVqBaseReport {
 public:
  // The quote state of the scanner inside a tag: 0 none, 1 to 8 the kind of quote open.
  enum TVqQuoteKind : uint8_t {
    qkNone = 0,
    qkDoubleTypographic = 1,  // 0x93 / 0x94 and their escapes
    qkSingleWord = 2,         // \lquote, \rquote
    qkGuillemet = 3,          // 0xAB / 0xBB and their escapes
    qkDouble = 4,             // "
    qkSingle = 5,             // '
    qkBack = 6,               // `
    qkTilde = 7,              // ~
    qkDoubleWord = 8,         // \ldblquote, \rdblquote
  };

  TVqBaseRTFReport();

  // ---- published properties
  // The character set written into every font of the document's font table. The default,
  // kDefaultCharset, is written as kAnsiCharset: the Windows-1252 code page values are written in.
  static constexpr uint8_t kAnsiCharset = 0;
  static constexpr uint8_t kDefaultCharset = 1;
  uint8_t Charset() const { return charset_; }
  void SetCharset(uint8_t value) { charset_ = value; }
  // The language identifier written as "\lang" before every value.
  uint16_t Lang() const { return lang_; }
  void SetLang(uint16_t value) { lang_ = value; }
  TVqRTFOptions Options() const { return options_; }
  void SetOptions(TVqRTFOptions value) { options_ = value; }

  // ---- quote characters: ", ', `, ~ and the bytes 0x93, 0x94, 0xAB, 0xBB of Windows-1252
  bool IsQuoteOpen(uint8_t ch) const override;
  // ch closes a quote opened by open: the same character, 0x94 for 0x93 and 0x94, 0xBB for
  // 0xAB and 0xBB.
  bool IsQuoteClose(uint8_t open, uint8_t ch) const override;
  // Longer than 2, opened by its first character, closed by its last, which does not occur in
  // between.
  bool IsQuotedLiteral(const std::string& Text) const override;

  // ---- file naming and value escaping
  // Dir + Prefix + the millisecond tick in hexadecimal + a random number below 65535 in 4
  // hexadecimal digits + ".doc". A non-empty Dir gets a trailing separator; raises EIOError
  // "CreateFileName: directory <Dir> does not exist" when it is no directory.
  std::string CreateFileName(const std::string& Dir, const std::string& Prefix) const;
  // The same with Ext (a "." is put before it when missing; empty: no extension).
  std::string CreateFileName(const std::string& Dir, const std::string& Prefix,
                             const std::string& Ext) const;
  // A UTF-8 value as RTF text (see rtf_text.h).
  std::string EncodeRtfText(const std::string& Text) const;

  // ---- the template scanner
  // The byte at TemplatePos, which moves on; bytes below 32 other than tab and line feed are
  // passed over. At the end: 26, and TemplatePos stays.
  uint8_t ReadChar();
  // The k-th byte after (k > 0) or before (k < 0) the byte read last, counting only bytes of
  // 32 and above; 26 beyond either end of the template.
  uint8_t Peek(int k) const;
  // Scans from TemplatePos to the next tag, writing the records of what it passes, and leaves
  // TemplatePos after the tag. RawTag is the tag's text as it stands in the RTF. Returns false,
  // with RawTag empty, when the template ended without another tag or when a tag start was not
  // followed by a valid tag (its backslash then stays text and the next call goes on after it).
  bool ReadNextTag(std::string& RawTag);
  // Separates a raw tag into the text the author typed (spaces dropped outside quotes and
  // square brackets, the brackets dropped) and the RTF markup found inside it.
  void SplitTag(const std::string& RawTag, std::string& Text, std::string& Markup) const;
  // For a block command just read: when it stands alone in its paragraph and only markup lies
  // between it and the paragraph's "\par", that mark is consumed and Tail is the markup;
  // otherwise TemplatePos stays and Tail is empty.
  void CommandLineTail(std::string& Tail);
  // The template position lies inside a table row (between "\trowd" and "\row").
  uint8_t InTable() const { return in_table_; }
  void SetInTable(uint8_t value) { in_table_ = value; }
  int32_t TagStart() const { return tag_start_; }
  int32_t ParagraphStart() const { return paragraph_start_; }
  TVqQuoteKind QuoteKind() const { return quote_kind_; }
  // Puts the scanner back to the start of a run (TemplatePos is the template's business).
  void ResetScanner();

  // ---- the document tables
  TVqFontStringList& FontList() { return font_list_; }
  TVqColorStringList& ColorList() { return color_list_; }
  TStringList& StyleList() { return style_list_; }
  TStringList& InfoList() { return info_list_; }
  const TVqColorArray& TemplateColors() const { return template_colors_; }
  const TVqOutTabArray& OutTabs() const { return out_tabs_; }
  uint8_t HasFontTable() const { return has_font_table_; }
  uint8_t HasColorTable() const { return has_color_table_; }
  uint8_t HasStyleSheet() const { return has_style_sheet_; }
  uint8_t HasInfo() const { return has_info_; }
  // Empties the lists, flags and places for a new run.
  void ResetDocumentTables();
  // Pass-1 readers, called after the "{" and the table's word were consumed; each reads to the
  // end of the table group. Font and colour tables raise EBadRtfFormat "Can't read font table
  // from input file" and "Can't read color table from input file".
  void ReadFontTable();
  void ReadColorTable();
  void ReadStyleSheet();
  void ReadInfoGroup();
  // The record of a table's place (kind rkFontTable .. rkInfoGroup), and its reader.
  void WriteTablePosition(int32_t kind);
  void ReadTablePosition() { ReadEmptyRecord(); }
  // Pass 2: records that the table of kind (or the end of the body, 0) belongs at the body
  // stream's current position.
  void AddOutTab(int32_t kind);
  // The tables written to CurrentOut. The font table is followed by the colour table when the
  // template had none and colours were added.
  void WriteFontTable();
  void WriteColorTable();
  void WriteStyleSheet();
  // The document's information group; this base writes the template's information entries.
  virtual void WriteInfoGroup();
  // The index of an identical ColorList line; otherwise the entry is added (after ";" when
  // the list is empty) and its index returned.
  int AddColor(const std::string& entry);
  // Writes the body into CurrentOut with the tables written in at the recorded places.
  // REQUIRES: CurrentOut is the final document and BodyStream holds the body.
  void AssembleDocument();
  // The 16 border colours pictures choose from.
  const std::array<TVqColor, 16>& Palette() const { return palette_; }
  std::array<TVqColor, 16>& Palette() { return palette_; }

 private:
  // Scanner helpers (template_scanner.cpp).
  uint8_t ByteAt(int32_t pos) const;
  // Moves past the byte Peek(1) shows (bytes below 32 before it included) and returns it.
  uint8_t ReadVisible();
  // Moves past count such bytes: what a recogniser matched through Peek.
  void SkipChars(int count);
  // An even run of backslashes (none included) stands before the current byte.
  bool EvenRunBefore() const;
  // The letters of word follow at Peek(from) onwards, and no letter after them.
  bool WordFollows(int from, const char* word) const;
  bool StopWord() const;
  // "{" + "" + word: a table group or verbatim group start.
  bool GroupWord(const char* word) const;
  bool VerbatimGroup() const;
  // "" + word.
  bool ControlWord(const char* word) const;
  bool TagDelimiter() const;
  // The length of sequence when it starts at the current byte, else 0.
  int MatchSequence(const char* sequence) const;
  // Consumes a matched quote sequence into RawTag, with the space after a quote word.
  void TakeSequence(const char* sequence, std::string& RawTag, int& count);
  void SkipVerbatimGroup();
  // The second stage of ReadNextTag: the tag body after an opening delimiter.
  bool ReadTagBody(std::string& RawTag);
  // Document-table helpers (document_tables.cpp).
  void ReadTableGroups(TStringList& list, bool cut_group_is_error, const char* error);

  uint8_t charset_ = kDefaultCharset;
  uint16_t lang_ = 0;
  TVqRTFOptions options_ = eoGraphicsBinary | eoDotAsColon;

  // Scanner state.
  int32_t current_pos_ = 0;       // position of the byte read last
  int32_t paragraph_start_ = -1;  // backslash of the last paragraph-ending word seen
  int32_t tag_start_ = -1;        // backslash that opened the last tag
  TVqQuoteKind quote_kind_ = qkNone;
  int32_t quote_len_ = 0;   // length of the quote sequence recognised last
  std::string quote_text_;  // that sequence as it stood
  uint8_t in_table_ = 0;
  // What scans already learnt about the template, so that they need not learn it again at
  // every byte: the length of the backslash run before position run_known_at_ (0: nothing
  // known), and a paragraph start with typed text between it and a command already read.
  mutable int32_t run_known_at_ = 0;
  mutable int32_t run_known_ = 0;
  int32_t text_paragraph_ = -1;

  // Document tables of a run.
  TVqFontStringList font_list_;
  TVqColorStringList color_list_;
  TStringList style_list_;
  TStringList info_list_;
  uint8_t has_font_table_ = 0;
  uint8_t has_color_table_ = 0;
  uint8_t has_style_sheet_ = 0;
  uint8_t has_info_ = 0;
  TVqColorArray template_colors_;
  TVqOutTabArray out_tabs_;
  std::array<TVqColor, 16> palette_;
};
