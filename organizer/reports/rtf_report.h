// TVqRTF: the report component that turns a template and a set of open datasets into a
// finished RTF document. A template is an RTF document whose visible text holds tags, texts
// between two typed backslashes:
//
// - the template language (template_language.cpp) says what a tag is: a block command (SCAN,
//   SCANENTRY, SCANFOOTER, ENDSCAN, IF, ELSE, ENDIF), a value (variable, literal, field), a
//   function call, or an infix expression, which is checked and prints nothing; a value may be
//   wrapped in one format function (FNUM(CA:Amount,10:2));
// - pass 1 (template_compiler.cpp) reads the template once and compiles it into the record
//   stream: template text, value rows, calls in postfix order and block rows, checking the
//   block structure on a stack of TVqScans as it goes;
// - value output (value_output.cpp, picture_output.cpp) prints values, fields, hyperlinks,
//   embedded RTF fragments and pictures into the document.
//
// Tag texts are Windows-1252 bytes, as the scanner reads them; the names and literals that
// pass 1 stores in its rows, and every message, are UTF-8.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "organizer/reports/base_rtf_report.h"
#include "organizer/reports/image_format.h"
#include "organizer/reports/scan_info.h"

class QImage;
class TDataSet;
class TField;

// Tag kinds: what ClassifyTag finds in a tag text. Value kinds share the codes of the value
// rows (TVqRowKind).
enum TVqTagKind : int {
  tkVariable = 0,
  tkCall = 1,
  tkNumber = 2,
  tkString = 3,
  tkBoolean = 4,
  tkDate = 5,
  tkDotField = -1,  // alias.field while eoDotAsColon is off
  tkField = -2,     // alias:field
  tkScan = -3,
  tkEndScan = -4,
  tkNoTag = -5,  // the text stays in the document as it stood
  tkScanEntry = -11,
  tkScanFooter = -12,
  tkExpression = -13,
  tkIf = -23,
  tkEndIf = -24,
  tkElse = -25,
};

class TVqRTF : public TVqBaseRTFReport {
 public:
  TVqRTF();
  ~TVqRTF() override;

  // ---- events
  TVqOnImageFormat OnImageFormat;

  // ---- the datasets of a run
  // The datasets the template's aliases name (the first is A); AliasList gets one line
  // NAME=position per dataset, its name upper-cased.
  void SetDataSets(const std::vector<TDataSet*>& DataSets);
  const std::vector<TDataSet*>& DataSets() const { return datasets_; }

  // ---- the template language
  // The kind of a tag text (TVqTagKind). A value may be wrapped in one format function, which
  // fills Spec (else Spec is (0, 18, 2)); for the value kinds and calls TagText becomes the
  // value's own text (a call: name(arguments)). Raises what ParseFormatFunction raises.
  int ClassifyTag(std::string& TagText, TVqFormatSpec& Spec);
  // Reads one value from the start of Text: returns its kind (0 to 5, -1, -2), tkExpression
  // when Text starts with "(", "+" or "-" but no value, or tkNoTag. Value is the value's text
  // (a field by dot reads alias:field with eoDotAsColon), Rest what follows it.
  int ClassifyValue(const std::string& Text, std::string& Value, std::string& Rest) const;
  // Checks an infix expression; raises EIllegalFunctionUse with the first fault it finds.
  void CheckExpression(const std::string& TagText) const;

  // ---- pass 1
  // Loads InFile, reads its document tables and compiles it into the record stream, from the
  // start marker to the end marker; the datasets must be set. Raises EBadRtfFormat "Template
  // is not RTF file." unless the template begins with "{\rtf", the language's errors for any
  // fault, and at the end of the template with blocks still open "Nesting error - endscan
  // expected, but end of document found" (EIllegalScanUse) or "Endif expected, but end of
  // document found" (EIllegalIFUse).
  void CompileTemplate();
  // The blocks of the last compiled template.
  TVqScans& Scans() { return *scans_; }

  // ---- value output, to CurrentOut. Text values are UTF-8; Markup is the tag's markup,
  // written after the value. An unknown format raises EIllegalFunctionUse "Unknown format
  // function <name>".
  // A value given as text, by its format.
  void WriteTextValue(const std::string& Text, const TVqFormatSpec& Spec,
                      const std::string& Markup);
  // The current value of a field, by the format; a graphic field is always a picture.
  void WriteFieldValue(TField& Field, const TVqFormatSpec& Spec, const std::string& Markup);
  // The text of a field's value under a format (not FIMG, FLNK, FRTF).
  std::string FieldValueText(TField& Field, const TVqFormatSpec& Spec);
  // Applies a numeric format to a number given as text; any other text stays as it is.
  void FormatNumberText(std::string& Text, const TVqFormatSpec& Spec) const;
  // "address|caption" as a hyperlink field; " and \ in the address are written %22 and %5C.
  void WriteHyperlink(const std::string& Text, const std::string& Markup);
  // The picture in a file of the data folder (a relative name is taken from there); anything
  // else, and a file that is no picture, prints "#Can't load file <name>".
  void WritePictureFile(const std::string& FileName, const TVqFormatSpec& Spec,
                        const std::string& Markup);
  // The picture a blob field holds (JPEG, PNG, GIF or BMP, told by its bytes).
  void WriteBlobPicture(TField& Field, const TVqFormatSpec& Spec, const std::string& Markup);
  // A picture as a metafile group ("{\pict ... }"); nothing for an empty picture. Spec.Width
  // is the format index handed to OnImageFormat.
  void WritePicture(const QImage& Picture, const TVqFormatSpec& Spec);

  // The folder picture files are read from (the data folder); empty: none is read.
  const std::string& DataFolder() const { return data_folder_; }
  void SetDataFolder(const std::string& value) { data_folder_ = value; }
  // The resolution of the screen pictures are sized for.
  int ScreenPixelsPerInch() const { return screen_ppi_; }
  void SetScreenPixelsPerInch(int value) { screen_ppi_ = value; }

  // The document's information group, with the engine's own comment after the template's
  // entries.
  void WriteInfoGroup() override;

 private:
  // The tag pass 1 is at.
  struct TTag {
    std::string Text;    // the tag text after ClassifyTag
    std::string Markup;  // the RTF markup inside the tag
    std::string Source;  // the tag as it stood in the template, delimiters included
  };

  // Pass 1 (template_compiler.cpp).
  void CompileTag(int kind, const TVqFormatSpec& spec);
  void ParseScanCommand(int Kind);
  void ParseScan(const std::vector<std::string>& parts, const std::string& line_markup);
  void ParseIf();
  void ParseElse();
  void ParseEndIf();
  void WriteFunctionTag(const std::string& TagText, const std::string& Markup,
                        const TVqFormatSpec& Spec);
  // A value row of kind for a value text (Windows-1252) as ClassifyTag left it.
  void WriteValueRow(int kind, const std::string& value, const TVqFormatSpec& spec,
                     const std::string& markup, const std::string& source);
  // The rows of a call: its arguments in postfix order and its own call row.
  void WriteCallRows(const std::string& call, const TStringList& args, int id);
  // A whole call: header (printing or a condition, in block), arguments, call, end.
  void WriteCompiledCall(const std::string& call, const TStringList& args, int id, bool print,
                 bool condition, const std::string& markup, const TVqFormatSpec& spec);
  // The parts after the first of a scan command: each a call evaluated where it stands.
  void WriteExtraCalls(const std::vector<std::string>& parts, size_t first);
  // A scan's while(...) condition as a call whose result goes to the condition register.
  void WriteCondition(const std::string& condition);
  // The block number of the innermost open block, 0 outside every block.
  uint16_t CurrentBlock();
  // The comma-separated parts of the current tag, trimmed; false on unbalanced brackets.
  bool TagParts(std::vector<std::string>& parts) const;
  int RowPosition() const;

  // Value output helpers (value_output.cpp).
  std::string LangPrefix() const;
  // The format text of FDTM, from the string table: empty, a quoted literal or a variable.
  std::string DateTimeFormatText(const TVqFormatSpec& Spec);
  std::string FormatDateTimeText(const std::string& Text, const TVqFormatSpec& Spec);
  std::string BooleanText(const std::string& Text) const;

  std::vector<TDataSet*> datasets_;  // not owned
  std::unique_ptr<TVqScans> scans_;
  TTag tag_;
  std::string data_folder_;
  int screen_ppi_ = 96;
};
