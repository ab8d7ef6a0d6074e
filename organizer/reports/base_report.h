// TVqBaseReport: what every report of the engine needs, whatever its document format: the
// template and output file names, the report variables, the user-defined functions and the
// lookup and parsing of function and format-function calls, the template bytes of a run with
// the pass-1 record stream (inherited), and the work streams a run writes through.
//
// The system around a run comes in through injectable seams: a document opener (the desktop's
// "open" of a finished document), a millisecond tick and a random source (file names), and the
// locale's formats.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "organizer/reports/function_tables.h"
#include "organizer/reports/record_stream.h"
#include "organizer/reports/report_variable.h"
#include "organizer/reports/udf.h"
#include "platform/core/date_time.h"
#include "platform/core/random.h"
#include "platform/core/stream.h"
#include "platform/core/string_list.h"

// Opens a finished document with the desktop's default action; false when it could not.
using TVqDocumentOpener = std::function<bool(const std::string& file_name)>;

class TVqBaseReport : public TVqRecordStream {
 public:
  // The result codes of ShellOpen: above 32 means the document was handed over.
  static constexpr int kShellFileNotFound = 2;
  static constexpr int kShellNoAssociation = 31;
  static constexpr int kShellOpened = 33;

  TVqBaseReport();
  ~TVqBaseReport() override;

  // ---- published properties
  std::function<void(TVqBaseReport* Sender)> OnFinished;  // fired at the end of a good run
  const std::string& InFile() const { return in_file_; }
  void SetInFile(const std::string& value) { in_file_ = value; }
  const std::string& OutFile() const { return out_file_; }
  void SetOutFile(const std::string& value) { out_file_ = value; }
  // The report variables, one line Name=Value each.
  TStringList& VarList() { return var_list_; }
  const TStringList& VarList() const { return var_list_; }
  void SetVarList(const TStringList& value) { var_list_.Assign(value); }
  const std::string& TrueValue() const { return true_value_; }
  void SetTrueValue(const std::string& value) { true_value_ = value; }
  const std::string& FalseValue() const { return false_value_; }
  void SetFalseValue(const std::string& value) { false_value_ = value; }
  TVqUDFList* UDFList() const { return udf_list_; }
  // Raises EIllegalFunctionUse "Can't set UDFList while executing report" during a run, and
  // "TVqRTF version <v> doesn't equal TVqUDFList version <w>" for a list of another version.
  // The report forgets the list when the list is destroyed.
  void SetUDFList(TVqUDFList* value);
  int Version() const { return kVqVersion; }

  // ---- report variables
  // Empties VarList and the scratch variable's name.
  void ClearVars();
  // Adds the line Trim(Name)=Value; raises EIOError "Can't add report variable <Name> -
  // variable already exists." when the name is taken.
  void AddVar(const std::string& Name, const std::string& Value);
  // As above with the number written by ReportFloatText.
  void AddVar(const std::string& Name, double Value);
  // 1-based index of the first line whose name (the text before its first "=", which must not
  // stand first) equals Name ignoring case; 0 when none.
  int VarIndex(const std::string& Name) const;
  // The text after the first "=" of line Index (1-based); empty when there is no name.
  std::string VarValue(int Index) const;
  // The report's one scratch variable, bound and given the name.
  TVqReportVariable* VariableByName(const std::string& Name);
  // The dataset position of an alias: -1 for an empty one, 0-25 for a single letter A-Z,
  // otherwise its value in AliasList (lines NAME=position, filled by the run); -1 when absent.
  virtual int AliasIndex(const std::string& Alias) const;
  TStringList& AliasList() { return alias_list_; }

  // ---- functions
  // Finds a function by name: the user-defined ones first (Id = their index), then the
  // built-ins by trimmed upper-case name (Id negative). False, with Id 0, when neither has it.
  bool FindFunction(const std::string& Name, int& Id) const;
  int FunctionArgMin(int Id) const;
  int FunctionArgMax(int Id) const;
  TVqUDFResultType FunctionResultKind(int Id) const;
  // True when Spec has no format or its format accepts the function's result kind.
  bool FormatAccepts(int Id, const TVqFormatSpec& Spec) const;
  // Tag texts, which the parsers below take, are Windows-1252 bytes as the scanner reads them;
  // the messages they raise quote them in UTF-8.
  //
  // Recognises name(arguments) or (expression) and fills Args. False when Text is no call of a
  // known function; raises EIllegalFunctionUse on unbalanced brackets or a wrong argument count.
  bool ParseFunctionCall(const std::string& Text, TStringList& Args, int& Id) const;
  // The argument part of a call of function Id whose "(" stands at Open: splits it into Args
  // and checks the count, raising as ParseFunctionCall does. REQUIRES: Text ends with ")".
  void ParseCallArguments(const std::string& Text, size_t Open, int Id, TStringList& Args) const;
  // Splits at top-level commas outside quotes; pieces are not trimmed. False on unbalanced
  // brackets (the pieces so far are in List).
  bool SplitArgs(const std::string& Text, TStringList& List) const;
  // Recognises an outer format function: fills Spec and replaces Text by the wrapped argument.
  // Text that is no format call (or NOFORMAT) is left alone with Spec (0, 18, 2). Raises
  // EIllegalFunctionUse for a bad call; an FDTM format text goes to the string table.
  void ParseFormatFunction(std::string& Text, TVqFormatSpec& Spec);
  // True when every digit of Text is "0" (also when there is none).
  static bool IsZeroText(const std::string& Text);
  // The date of a literal {yyyy-mm-dd} in the locale's short date format.
  std::string DateLiteralText(const std::string& Text) const;

  // ---- quote characters (the document format decides)
  virtual bool IsQuoteOpen(uint8_t ch) const = 0;
  virtual bool IsQuoteClose(uint8_t open, uint8_t ch) const = 0;
  virtual bool IsQuotedLiteral(const std::string& Text) const = 0;

  // ---- the system around a run
  // Hands the file to the document opener; returns kShellOpened, kShellFileNotFound for a
  // missing file or kShellNoAssociation when no opener is set or it failed. ShowCmd has no
  // meaning here and is ignored.
  virtual int ShellOpen(const std::string& FileName, int ShowCmd);
  void SetDocumentOpener(TVqDocumentOpener opener) { opener_ = std::move(opener); }
  // The millisecond tick and random numbers used for file names (default: the system's).
  void SetTickSource(std::function<uint64_t()> tick) { tick_ = std::move(tick); }
  void SetRandomSource(RandomSource* random) { random_ = random; }
  // The locale's formats (default: English).
  const TFormatSettings& FormatSettings() const { return format_settings_; }
  void SetFormatSettings(const TFormatSettings& value) { format_settings_ = value; }

  // ---- the template of a run
  // Reads InFile whole into Template; TemplatePos 1. Raises EIOError "Can't read report
  // template from file: <InFile>" for a missing or short file, "Can't read file <InFile>" when
  // opening or reading fails.
  void LoadTemplate();
  // Frees the template bytes (TemplateSize -1).
  void FreeTemplate();
  const std::string& Template() const { return template_; }
  int32_t TemplateSize() const { return template_size_; }
  bool TemplateExhausted() const { return template_pos_ > template_size_; }
  // Writes the template bytes from PrevPos up to, not including, TemplatePos to CurrentOut: the
  // stretch a -5 or -10 record stands for. Positions outside the template are cut to it.
  void CopyTemplateText();

  // ---- work streams of a run
  bool Executing() const { return executing_; }
  // The caller's stream of a run that writes to a stream (ExecuteToStream); none otherwise.
  void SetTargetStream(TStream* stream);
  TStream* TargetStream() const { return target_stream_; }
  bool ToStream() const { return target_stream_ != nullptr; }
  // Before pass 1: no output yet, a new record stream.
  void BeginRecordPass();
  // Before pass 2: the body stream becomes the output. It is a memory stream when the run
  // writes to a caller's memory stream, else a temporary file named from "vqr".
  void CreateBodyStream();
  // For the final document: the caller's stream rewound to 0, or a new OutFile.
  void OpenDocument();
  // At the end of every run, good or failed: frees the body stream (a temporary file goes with
  // it), closes the document file, rewinds the caller's stream and frees the record stream.
  void ReleaseWorkStreams();
  TStream* CurrentOut() const { return current_out_; }
  TStream* BodyStream() const { return body_stream_.get(); }
  // The temporary body file's name; empty while there is none.
  const std::string& TempFileName() const { return temp_file_name_; }
  // Writes the bytes of text to CurrentOut. When the last write there ended in a control word
  // without delimiter and text would run into it, a space goes between them.
  void WriteOut(const std::string& text);
  // What comes next at the current place of CurrentOut brings its own delimiter (a document
  // table goes in here), so the last control word written needs none.
  void WordEndsHere();

  // The marks of FFIXR and FNUMR.
  char WholeMark() const { return '='; }
  char FractionMark() const { return '-'; }

 protected:
  void SetExecuting(bool value) { executing_ = value; }
  uint64_t Tick() const { return tick_ ? tick_() : 0; }
  RandomSource& Random() const { return random_ != nullptr ? *random_ : DefaultRandom(); }

  std::string template_;        // the template file's bytes
  int32_t template_size_ = -1;  // bytes read; -1 while there is no template

 private:
  void ForgetUDFList();

  std::string in_file_;
  std::string out_file_;
  TStringList var_list_;
  std::string true_value_ = "True";
  std::string false_value_ = "False";
  TVqUDFList* udf_list_ = nullptr;  // not owned
  int udf_notification_ = 0;        // key of the free notification registered with udf_list_
  std::unique_ptr<TVqReportVariable> scratch_variable_;
  TStringList alias_list_;
  bool executing_ = false;

  TVqDocumentOpener opener_;
  std::function<uint64_t()> tick_;
  RandomSource* random_ = nullptr;  // not owned; the process's source when null
  TFormatSettings format_settings_;

  TStream* target_stream_ = nullptr;  // the caller's stream, not owned
  std::unique_ptr<TStream> body_stream_;
  std::string temp_file_name_;
  std::unique_ptr<TStream> document_;  // the OutFile being written
  TStream* current_out_ = nullptr;     // one of the above, or none
  // The stream whose last write ended in a control word without delimiter, and where that
  // write ended; none when the last write did not.
  const TStream* open_word_stream_ = nullptr;
  int64_t open_word_end_ = -1;
  int32_t copied_to_ = -1;  // where the last write, when it was template text, ended in it
};
