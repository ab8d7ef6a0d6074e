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
// - pass 2 (merge_pass.cpp) replays the records over the datasets: it copies template text,
//   prints values, repeats scan blocks once per record, prints or drops condition branches and
//   keeps the RTF group braces balanced where blocks are repeated or dropped; calls are
//   evaluated by merge_calls.cpp;
// - value output (value_output.cpp, picture_output.cpp) prints values, fields, hyperlinks,
//   embedded RTF fragments and pictures into the document;
// - a run (report_run.cpp) puts the passes together: the datasets' controls are disabled, the
//   document is assembled with its merged tables into OutFile or a caller's stream and, on
//   request, opened; a failed run frees its streams and temporary file, leaves no document and
//   passes the exception on.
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
struct TVqCallItem;  // an argument or result while pass 2 evaluates a call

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
  // Each time a scan is entered, before it tests for records; a handler may set UseBookmarks
  // and fill Bookmarks.
  TVqOnScanBefore OnScanBefore;
  // After a scan moved to its first record and before every further pass; a handler may move
  // the dataset on (to skip records). At every further pass the scan tests for a record again
  // after the handler returned.
  TVqOnScanRecord OnScanRecord;
  // Once, when a scan ends or is dropped.
  TVqOnScanEof OnScanEof;

  // ---- runs
  // While set (the default), a run disables the controls of its datasets and gives each dataset
  // back the state it had. A dataset that another dataset of the run follows as its master
  // keeps its controls, so that the detail goes on following it.
  bool DisableControls() const { return disable_controls_; }
  void SetDisableControls(bool value) { disable_controls_ = value; }
  // "No errors." when created and at the start of every run; the message of the exception that
  // ended a failed run.
  const std::string& ErrorMessage() const { return error_message_; }
  // False when created and after a failed run; true from the start of a run.
  bool Successful() const { return successful_; }
  // Runs InFile against DataSets (the first has alias A) and writes OutFile. Every failure
  // raises after the run has released what it made; no OutFile is left then.
  // REQUIRES: the report is not running.
  virtual void Execute(const std::vector<TDataSet*>& DataSets);
  // Execute, then hands OutFile to the document opener; raises EIOError "Failed to open report
  // results. Error message: " + ShellErrorText(code) when it could not (the document stays).
  virtual void ExecuteOpen(const std::vector<TDataSet*>& DataSets, int ShowCmd);
  // As Execute, but the document is written into Stream from position 0 (the stream is cut
  // to the document's length) and Stream is left at position 0. OutFile is deleted all the
  // same.
  virtual void ExecuteToStream(const std::vector<TDataSet*>& DataSets, TStream& Stream);
  // The two passes and the assembly of one run, without the datasets' controls and events
  // around it: loads the template (EBadRtfFormat "Template is not RTF file." unless it begins
  // with "{\rtf"), deletes OutFile, compiles, merges and writes the document; frees the run's
  // streams, temporary file, blocks and tables in every case.
  virtual void ProcessTemplate(const std::vector<TDataSet*>& DataSets);
  // The text of a ShellOpen result code.
  static std::string ShellErrorText(int Code);
  // The condition register of pass 2: the result of the last condition evaluated.
  bool Condition() const { return condition_; }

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
  // The two halves of CompileTemplate: the template loaded and checked, then compiled.
  void LoadRtfTemplate();
  void CompileRecords();

  // ---- pass 2
  // Replays the compiled records over the datasets into a new body stream (CreateBodyStream);
  // raises the run-time errors of the language.
  void MergeRecords();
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

  // One record of the row stream as pass 2 reads it.
  struct TMergeRow {
    int32_t Kind = 0;
    TVqBlockRow Block;      // block rows
    TVqRowContent Content;  // value rows and call headers
    bool Print = false;     // call headers: the result is printed ...
    bool IsCondition = false;  // ... or goes to the condition register
    uint16_t Number = 0;       // call headers and next-record rows: their block
    int32_t FunctionId = 0;    // call rows
    int32_t ArgCount = 0;
    std::string Markup;  // stored markup
  };
  // What pass 2 does with the rows of a call.
  enum class TCallMode {
    Evaluate,      // runs the functions
    CreateTotals,  // in a dropped scan: VAR creates its variables, SUM, CTN and CTS create
                   // theirs and reset them; nothing else runs
    Skip,          // nothing runs
  };

  // Pass 2 (merge_pass.cpp).
  // Reads the payload of the record whose header was just read; kinds without payload of
  // interest are skipped.
  void ReadMergeRow(TMergeRow& row);
  void MergeRecord(int32_t kind);
  void MergeValue(int32_t kind);
  void MergeField();
  // The tag of a value that cannot be resolved, or only its markup with eoClearMissedFields.
  void WriteUnresolved(const TVqRowContent& content);
  // The dataset an alias names, or none.
  TDataSet* DataSetOf(const std::string& Alias) const;
  // The field of a field row, looked up once per run: the result is patched into the row
  // just read. None when the alias or the field is unknown.
  TField* ResolveField(TVqRowContent& content, TDataSet*& dataset);
  void StartScan(int32_t kind);
  void EndPass(int32_t kind);
  void NextRecordRow();
  void StartBranch();
  void EndBranch();
  // Walks the rows of a dropped block up to its own end row (end_kind, its number), then
  // writes its SkipBraces and that row's markup.
  void DropBlock(TVqScanInfo& block, int32_t end_kind);
  // Computes the block's brace data from its rows, then puts the row stream and the template
  // position back after the block's own row.
  void PrepareBlock(TVqScanInfo& block, const std::string& line_markup);

  // Calls (merge_calls.cpp).
  // Evaluates the call whose header was just read and prints its result or sets the
  // condition register.
  void EvaluateCall();
  // Reads the rows of the call whose header (with the call text) was just read, up to its
  // end, without evaluating it.
  void PassOverCall(const std::string& call, TCallMode mode);
  // Reads the rows of a call up to its end, by mode; the outermost result is left on stack.
  // call is the header's call text, for messages.
  void RunCallRows(const std::string& call, std::vector<TVqCallItem>& stack, TCallMode mode);
  // Runs function id over args.
  TVqCallItem RunFunction(const std::string& call, int id, std::vector<TVqCallItem>& args);
  TVqCallItem RunTotal(const std::string& call, int id, std::vector<TVqCallItem>& args);
  TVqCallItem RunUserFunction(const std::string& call, int id, std::vector<TVqCallItem>& args);
  void CreateTotals(int id, std::vector<TVqCallItem>& args);
  void PrintResult(TVqCallItem& result, const TVqRowContent& header);

  // Value output helpers (value_output.cpp).
  std::string LangPrefix() const;
  // The format text of FDTM, from the string table: empty, a quoted literal or a variable.
  std::string DateTimeFormatText(const TVqFormatSpec& Spec);
  std::string FormatDateTimeText(const std::string& Text, const TVqFormatSpec& Spec);
  std::string BooleanText(const std::string& Text) const;

  // The run around ProcessTemplate; stream is the caller's for ExecuteToStream.
  void Run(const std::vector<TDataSet*>& DataSets, TStream* stream, bool open, int ShowCmd);

  std::vector<TDataSet*> datasets_;  // not owned
  std::unique_ptr<TVqScans> scans_;
  bool disable_controls_ = true;
  std::string error_message_ = "No errors.";
  bool successful_ = false;
  bool condition_ = false;  // the condition register of pass 2
  TTag tag_;
  std::string data_folder_;
  int screen_ppi_ = 96;
};
