// The report base: properties, variables, aliases, the template of a run, its work streams
// and the shell. Function lookup and parsing are in base_report_functions.cpp.
#include "organizer/reports/base_report.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>

#include "organizer/reports/report_errors.h"
#include "organizer/reports/rtf_syntax.h"
#include "organizer/reports/temp_file_stream.h"
#include "platform/core/tick.h"
#include "platform/db/variant.h"

TVqBaseReport::TVqBaseReport()
    : scratch_variable_(std::make_unique<TVqReportVariable>(this)),
      tick_(MonotonicMilliseconds),
      format_settings_(DefaultFormatSettings()) {}

TVqBaseReport::~TVqBaseReport() {
  // The list is not owned and may outlive the report. Its callback captures this, so it is
  // withdrawn here; otherwise the list would later call into a destroyed report.
  if (udf_list_ != nullptr) udf_list_->RemoveFreeNotification(udf_notification_);
}

void TVqBaseReport::SetUDFList(TVqUDFList* value) {
  if (executing_) throw EIllegalFunctionUse("Can't set UDFList while executing report");
  if (value == udf_list_) return;
  // A null value skips the version check, so it can be used to detach the current list. The checks
  // come before the old registration is dropped, so a refused list leaves the previous one
  // attached.
  if (value != nullptr && value->Version() != Version())
    throw EIllegalFunctionUse("TVqRTF version " + std::to_string(Version()) +
                              " doesn't equal TVqUDFList version " +
                              std::to_string(value->Version()));
  if (udf_list_ != nullptr) udf_list_->RemoveFreeNotification(udf_notification_);
  udf_list_ = value;
  udf_notification_ = 0;
  if (udf_list_ != nullptr)
    udf_notification_ = udf_list_->AddFreeNotification([this] { ForgetUDFList(); });
}

// Runs from the list's own notification while that list is going away, so it just drops the
// pointer and the key and does not call back into the list.
void TVqBaseReport::ForgetUDFList() {
  udf_list_ = nullptr;
  udf_notification_ = 0;
}

// ---- report variables

void TVqBaseReport::ClearVars() {
  var_list_.Clear();
  scratch_variable_->SetName(std::string());
}

void TVqBaseReport::AddVar(const std::string& Name, const std::string& Value) {
  const std::string name = Trim(Name);
  // The lookup uses the trimmed name, so " TOTAL " collides with "Total", while the message quotes
  // Name as it was passed.
  if (VarIndex(name) > 0)
    throw EIOError("Can't add report variable " + Name + " - variable already exists.");
  var_list_.Add(name + "=" + Value);
}

void TVqBaseReport::AddVar(const std::string& Name, double Value) {
  AddVar(Name, ReportFloatText(Value));
}

int TVqBaseReport::VarIndex(const std::string& Name) const {
  for (int i = 0; i < var_list_.Count(); ++i) {
    const std::string& line = var_list_[i];
    const size_t equals = line.find('=');
    // A line without "=" or with "=" in front has no name. It is passed over but still counts as a
    // position, and an empty Name therefore finds nothing.
    if (equals == std::string::npos || equals == 0) continue;
    if (SameText(line.substr(0, equals), Name)) return i + 1;
  }
  return 0;
}

std::string TVqBaseReport::VarValue(int Index) const {
  if (Index < 1 || Index > var_list_.Count()) return std::string();
  const std::string& line = var_list_[Index - 1];
  const size_t equals = line.find('=');
  if (equals == std::string::npos || equals == 0) return std::string();
  // Later "=" signs belong to the value: the line B=x=y gives "x=y".
  return line.substr(equals + 1);
}

// Each call renames the same object, so a pointer kept from an earlier call now stands for the new
// name. Finish with one variable before asking for the next.
TVqReportVariable* TVqBaseReport::VariableByName(const std::string& Name) {
  scratch_variable_->SetName(Name);
  return scratch_variable_.get();
}

int TVqBaseReport::AliasIndex(const std::string& Alias) const {
  const std::string alias = UpperCase(Trim(Alias));
  if (alias.empty()) return -1;
  // A single letter is answered without looking at alias_list_, so a one-letter line in the list
  // has no effect: " c " becomes "C" and gives 2.
  if (alias.size() == 1 && alias[0] >= 'A' && alias[0] <= 'Z') return alias[0] - 'A';
  const int line = alias_list_.IndexOfName(alias);
  if (line < 0) return -1;
  int64_t index = -1;
  // Text that is no number, a negative position and one above INT32_MAX count as absent, which
  // also keeps the cast below from changing the value.
  if (!TextToInt64(alias_list_.ValueFromIndex(line), &index) || index < 0 || index > INT32_MAX)
    return -1;
  return static_cast<int>(index);
}

// ---- the system around a run

int TVqBaseReport::ShellOpen(const std::string& FileName, int) {
  struct stat info {};
  // The file is checked before the opener, so a missing file gives kShellFileNotFound even when no
  // opener is set.
  if (stat(FileName.c_str(), &info) != 0) return kShellFileNotFound;
  if (!opener_ || !opener_(FileName)) return kShellNoAssociation;
  return kShellOpened;
}

// ---- the template of a run

void TVqBaseReport::LoadTemplate() {
  // The old template goes first, so a load that fails leaves size -1 and not the bytes of the
  // previous run.
  FreeTemplate();
  template_pos_ = 1;
  struct stat info {};
  if (stat(in_file_.c_str(), &info) != 0)
    throw EIOError("Can't read report template from file: " + in_file_);
  std::string bytes;
  int64_t read = 0;
  try {
    // A directory passes stat and is stopped here; the handler below turns this error into "Can't
    // read file". The size limit keeps template_size_ + 1, which CopyTemplateText computes, within
    // 32 bits.
    if (!S_ISREG(info.st_mode) || info.st_size > INT32_MAX - 2) throw EStreamError("no file");
    TFileStream file(in_file_, TFileStream::fmOpenRead);
    bytes.resize(static_cast<size_t>(info.st_size));
    read = file.Read(bytes.data(), static_cast<int64_t>(bytes.size()));
  } catch (const EStreamError&) {
    throw EIOError("Can't read file " + in_file_);
  } catch (const std::bad_alloc&) {
    throw EIOError("Can't read file " + in_file_);
  }
  if (read < static_cast<int64_t>(bytes.size()))
    throw EIOError("Can't read report template from file: " + in_file_);
  // Reached after a complete read, so a partly read file does not become the template.
  template_ = std::move(bytes);
  template_size_ = static_cast<int32_t>(template_.size());
}

void TVqBaseReport::FreeTemplate() {
  template_.clear();
  // clear() may keep the buffer allocated; this asks for its memory to be given back as well.
  template_.shrink_to_fit();
  template_size_ = -1;
}

void TVqBaseReport::CopyTemplateText() {
  const int32_t from = std::max(PrevPos(), 1);
  const int32_t to = std::min(template_pos_, template_size_ + 1);
  if (to <= from) return;
  // Text that goes on where the last write, a copy of the template, stopped is one piece of
  // the template: its control words keep their own delimiters.
  if (from == copied_to_) open_word_stream_ = nullptr;
  WriteOut(template_.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from)));
  // Set after WriteOut, which resets the mark to -1. A write from elsewhere thus ends the run of
  // adjoining template pieces.
  copied_to_ = to;
}

void TVqBaseReport::WordEndsHere() { open_word_stream_ = nullptr; }

// ---- work streams of a run

void TVqBaseReport::SetTargetStream(TStream* stream) { target_stream_ = stream; }

void TVqBaseReport::BeginRecordPass() {
  // Until CreateBodyStream or OpenDocument sets an output, WriteOut stops at its assertion.
  current_out_ = nullptr;
  CreateRowStream();
}

void TVqBaseReport::CreateBodyStream() {
  // The cast also gives null when there is no target stream, so a run that writes to OutFile takes
  // the temporary file.
  if (dynamic_cast<TMemoryStream*>(target_stream_) != nullptr) {
    body_stream_ = std::make_unique<TMemoryStream>();
  } else {
    auto file = std::make_unique<TVqTempFileStream>("vqr");
    temp_file_name_ = file->FileName();
    body_stream_ = std::move(file);
  }
  current_out_ = body_stream_.get();
}

// Moves just the output: the body stream stays open and readable through BodyStream until
// ReleaseWorkStreams.
void TVqBaseReport::OpenDocument() {
  if (target_stream_ != nullptr) {
    target_stream_->SetPosition(0);
    current_out_ = target_stream_;
    return;
  }
  document_ = std::make_unique<TFileStream>(out_file_, TFileStream::fmCreate);
  current_out_ = document_.get();
}

void TVqBaseReport::ReleaseWorkStreams() {
  // These two may point at the streams destroyed below, so they are cleared first.
  current_out_ = nullptr;
  open_word_stream_ = nullptr;
  body_stream_.reset();
  temp_file_name_.clear();
  document_.reset();
  if (target_stream_ != nullptr) target_stream_->SetPosition(0);
  FreeRowStream();
}

void TVqBaseReport::WriteOut(const std::string& text) {
  Assert(current_out_ != nullptr, "The report has no output stream", "base_report");
  copied_to_ = -1;
  // An empty text leaves the open control word pending, so the next text that is not empty still
  // gets its space.
  if (text.empty()) return;
  // Template text that ended in a control word may be followed by what stood after a tag
  // that printed nothing: a space keeps the word from taking the text in.
  if (current_out_ == open_word_stream_ && current_out_->Position() == open_word_end_ &&
      RtfWordTakes(text[0]))
    current_out_->WriteBuffer(" ", 1);
  current_out_->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  open_word_stream_ = RtfEndsInOpenControlWord(text) ? current_out_ : nullptr;
  // The end position is kept beside the stream: if the stream has been moved or written to
  // directly since, the positions differ and no space is put in.
  open_word_end_ = current_out_->Position();
}
