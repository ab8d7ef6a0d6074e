// Pass 2: the records of pass 1 are replayed over the datasets into the body stream. Template
// text is copied by position, values are printed, a scan block is repeated once per record by
// jumping back to its restart row, a condition branch is printed or passed over, and calls are
// evaluated (merge_calls.cpp). Where a block is repeated or dropped, the RTF group braces its
// rows open and close are made up for, so the document stays balanced.
#include <algorithm>
#include <string_view>

#include "organizer/reports/report_errors.h"
#include "organizer/reports/rtf_report.h"
#include "organizer/reports/rtf_syntax.h"
#include "platform/db/field.h"
#include "platform/db/variant.h"

namespace {

bool IsBlockRow(int32_t kind) {
  return kind == rkScan || kind == rkScanWhile || kind == rkBranch || kind == rkScanEntry ||
         kind == rkScanFooter || kind == rkEndScan || kind == rkBranchEnd;
}

bool IsValueRow(int32_t kind) { return kind >= rkField && kind <= rkDate && kind != 1; }

// Appends the group braces of RTF text: the "{" and "}" no backslash escapes (\binN payloads
// are passed over).
void AppendBraces(std::string_view rtf, std::string& braces) {
  for (size_t i = 0; i < rtf.size();) {
    if (rtf[i] == '\\') {
      i = RtfSkipBackslash(rtf, i);
      continue;
    }
    if (rtf[i] == '{' || rtf[i] == '}') braces += rtf[i];
    ++i;
  }
}

// "{" minus "}" of a brace string.
int Balance(const std::string& braces) {
  int balance = 0;
  for (const char c : braces) balance += c == '{' ? 1 : -1;
  return balance;
}

// The braces to write for a dropped block: an empty pair "{}" says nothing, so every "{"
// directly followed by "}" and every "}" directly preceded by "{" goes.
std::string DropEmptyPairs(const std::string& braces) {
  std::string kept;
  for (size_t i = 0; i < braces.size(); ++i) {
    if (braces[i] == '{' && i + 1 < braces.size() && braces[i + 1] == '}') continue;
    if (braces[i] == '}' && i > 0 && braces[i - 1] == '{') continue;
    kept += braces[i];
  }
  return kept;
}

}  // namespace

void TVqRTF::MergeRecords() {
  CreateBodyStream();
  RewindRowStream();
  SetInTable(0);
  condition_ = false;
  scans_->SetCurrent(0);
  for (;;) {
    ReadHeader();
    const int32_t kind = LastKind();
    if (kind == rkEndMarker) {
      ReadStart();
      return;
    }
    MergeRecord(kind);
  }
}

void TVqRTF::ReadMergeRow(TMergeRow& row) {
  row.Kind = LastKind();
  switch (row.Kind) {
    case rkText: ReadText(); break;
    case rkVerbatim: ReadVerbatim(); break;
    case rkRowStart: ReadRowStart(); break;
    case rkRowEnd: ReadRowEnd(); break;
    case rkMarkup: row.Markup = ReadMarkup(); break;
    case rkScan: ReadScan(row.Block); break;
    case rkScanWhile: ReadScanWhile(row.Block); break;
    case rkBranch: ReadBranch(row.Block); break;
    case rkScanEntry: ReadScanEntry(row.Block); break;
    case rkScanFooter: ReadScanFooter(row.Block); break;
    case rkEndScan: ReadEndScan(row.Block); break;
    case rkBranchEnd: ReadBranchEnd(row.Block); break;
    case rkNextRecord: row.Number = ReadNextRecord(); break;
    case rkCallHeader: ReadCallHeader(row.Content, row.Print, row.IsCondition, row.Number); break;
    case rkCall: ReadCall(row.FunctionId, row.ArgCount); break;
    case rkCallEnd: ReadCallEnd(); break;
    default:
      if (IsValueRow(row.Kind))
        ReadRowContent(row.Content);
      else
        SkipRecord();
      break;
  }
}

void TVqRTF::MergeRecord(int32_t kind) {
  switch (kind) {
    case rkText:
    case rkVerbatim:
      ReadText();
      CopyTemplateText();
      break;
    case rkRowStart:
      ReadRowStart();
      SetInTable(1);
      break;
    case rkRowEnd:
      ReadRowEnd();
      SetInTable(0);
      break;
    case rkMarkup: WriteOut(ReadMarkup()); break;
    case rkFontTable:
    case rkColorTable:
    case rkStyleSheet:
    case rkInfoGroup:
      ReadTablePosition();
      AddOutTab(kind);
      break;
    case rkVariable:
    case rkNumber:
    case rkString:
    case rkBoolean:
    case rkDate: MergeValue(kind); break;
    case rkField:
    case rkDotField: MergeField(); break;
    case rkCallHeader: EvaluateCall(); break;
    case rkScan:
    case rkScanWhile: StartScan(kind); break;
    case rkScanEntry: {
      TVqBlockRow row;
      ReadScanEntry(row);
      WriteOut(row.Markup + row.LineMarkup);
      scans_->SetCurrent(row.Number);
      break;
    }
    case rkNextRecord: NextRecordRow(); break;
    case rkScanFooter:
    case rkEndScan: EndPass(kind); break;
    case rkBranch: StartBranch(); break;
    case rkBranchEnd: EndBranch(); break;
    default: SkipRecord(); break;
  }
}

// ---- values

void TVqRTF::MergeValue(int32_t kind) {
  TVqRowContent content;
  ReadRowContent(content);
  switch (kind) {
    case rkVariable: {
      const int index = VarIndex(content.ValueText);
      if (index == 0)
        WriteUnresolved(content);
      else
        WriteTextValue(VarValue(index), content.Format, content.Markup);
      break;
    }
    case rkBoolean: {
      TVqFormatSpec spec = content.Format;
      if (spec.FormatId == fmtNOFORMAT) spec.FormatId = fmtFBOOL;
      WriteTextValue(content.ValueText, spec, content.Markup);
      break;
    }
    case rkDate:
      WriteTextValue(DateLiteralText(content.ValueText), content.Format, content.Markup);
      break;
    default: WriteTextValue(content.ValueText, content.Format, content.Markup); break;
  }
}

void TVqRTF::MergeField() {
  TVqRowContent content;
  ReadRowContent(content);
  TDataSet* dataset = nullptr;
  TField* field = ResolveField(content, dataset);
  if (field == nullptr)
    WriteUnresolved(content);
  else if (dataset->Eof())
    WriteOut(" " + content.Markup);
  else
    WriteFieldValue(*field, content.Format, content.Markup);
}

void TVqRTF::WriteUnresolved(const TVqRowContent& content) {
  WriteOut((Options() & eoClearMissedFields) != 0 ? content.Markup : content.SourceTag);
}

TDataSet* TVqRTF::DataSetOf(const std::string& Alias) const {
  const int index = AliasIndex(Alias);
  if (index < 0 || index >= static_cast<int>(datasets_.size())) return nullptr;
  return datasets_[static_cast<size_t>(index)];
}

TField* TVqRTF::ResolveField(TVqRowContent& content, TDataSet*& dataset) {
  dataset = DataSetOf(content.Alias);
  if (!content.Resolved) {
    int index = -1;
    if (dataset != nullptr) {
      const std::string& name = content.ValueText;
      const TFields& fields = dataset->Fields();
      if (name.size() > 2 && name.front() == '(' && name.back() == ')') {
        int64_t position = -1;
        const std::string digits = name.substr(1, name.size() - 2);
        if (digits.find_first_not_of("0123456789") == std::string::npos &&
            TextToInt64(digits, &position) && position < fields.Count())
          index = static_cast<int>(position);
      } else if (TField* field = fields.FindField(name)) {
        index = fields.IndexOf(field);
      }
    }
    content.FieldIndex = index;
    content.FieldMissing = index < 0 ? 1 : 0;
    content.Resolved = true;
    // The row just read is patched, so later passes over it do not look again.
    const int64_t after = RowStream()->Position();
    RowStream()->SetPosition(LastLink());
    PatchRowContent(content.FieldIndex, content.FieldMissing, true);
    Assert(RowStream()->Position() == after, "Patched row out of place", "merge_pass");
  }
  if (content.FieldMissing != 0 || dataset == nullptr || content.FieldIndex < 0 ||
      content.FieldIndex >= dataset->Fields().Count())
    return nullptr;
  return &dataset->Fields()[content.FieldIndex];
}

// ---- scans

void TVqRTF::StartScan(int32_t kind) {
  TVqBlockRow row;
  if (kind == rkScan)
    ReadScan(row);
  else
    ReadScanWhile(row);
  WriteOut(row.Markup);
  scans_->SetCurrent(row.Number);
  TVqScanInfo& scan = *scans_->Current();
  scan.FirstPass = true;
  if (!scan.Prepared) PrepareBlock(scan, row.LineMarkup);
  if (OnScanBefore) OnScanBefore(scan);
  // A scan without condition starts at its first record; it is empty when it has none there,
  // wherever an earlier scan left the dataset.
  if (!scan.HasWhile) scans_->FirstRecord();
  if (scan.NoEof && !scans_->Active()) {
    DropBlock(scan, rkEndScan);
    if (OnScanEof) OnScanEof(scan);
    scan.Finished = true;
    return;
  }
  WriteOut(row.LineMarkup);
  scan.Finished = false;
  if (OnScanRecord) OnScanRecord(scan);
}

void TVqRTF::NextRecordRow() {
  scans_->SetCurrent(ReadNextRecord());
  if (scans_->HasRecord()) scans_->NextRecord();
  // The condition call that follows computes the register again.
  if (scans_->Current()->HasWhile) condition_ = false;
}

void TVqRTF::EndPass(int32_t kind) {
  TVqBlockRow row;
  if (kind == rkScanFooter)
    ReadScanFooter(row);
  else
    ReadEndScan(row);
  scans_->SetCurrent(row.Number);
  TVqScanInfo& scan = *scans_->Current();
  scan.FirstPass = false;
  WriteOut(row.Markup);
  if (scans_->Active() && !scan.Finished && OnScanRecord) OnScanRecord(scan);
  if (scans_->Active() && !scan.Finished) {
    // One more pass: what this pass left open is closed (or what it closed opened again),
    // then the replay goes back to the restart row.
    if (scan.BraceBalance < 0) WriteOut(std::string(static_cast<size_t>(-scan.BraceBalance), '{'));
    if (scan.BraceBalance > 0) WriteOut(std::string(static_cast<size_t>(scan.BraceBalance), '}'));
    RowStream()->SetPosition(scan.EntryRowPos);
    ReadHeader();
    TMergeRow entry;
    ReadMergeRow(entry);
    SetTemplatePos(scan.EntryTextPos);
    WriteOut(entry.Block.LineMarkup);
    if (scan.Page) WriteOut("\\page ");
    return;
  }
  WriteOut(row.LineMarkup);
  scan.FirstPass = true;
  if (!scan.Finished) {
    if (OnScanEof) OnScanEof(scan);
    scan.Finished = true;
  }
}

// ---- branches

void TVqRTF::StartBranch() {
  TVqBlockRow row;
  ReadBranch(row);
  WriteOut(row.Markup);
  const TVqScanInfo* around = scans_->Current();
  const bool first_pass = around == nullptr || around->FirstPass;
  scans_->SetCurrent(row.Number);
  TVqScanInfo& branch = *scans_->Current();
  branch.FirstPass = first_pass;
  if (!branch.Prepared) PrepareBlock(branch, row.LineMarkup);
  branch.SavedCondition = condition_;
  if (condition_ == row.Else) {
    DropBlock(branch, rkBranchEnd);
    branch.Finished = true;
    return;
  }
  WriteOut(row.LineMarkup);
  branch.Finished = false;
}

void TVqRTF::EndBranch() {
  TVqBlockRow row;
  ReadBranchEnd(row);
  scans_->SetCurrent(row.Number);
  TVqScanInfo& branch = *scans_->Current();
  branch.FirstPass = false;
  WriteOut(row.Markup + row.LineMarkup);
  branch.Finished = true;
  condition_ = branch.SavedCondition;
}

// ---- dropped blocks and brace data

void TVqRTF::DropBlock(TVqScanInfo& block, int32_t end_kind) {
  const TCallMode calls = block.Kind == bkScan ? TCallMode::CreateTotals : TCallMode::Skip;
  for (;;) {
    ReadHeader();
    const int32_t kind = LastKind();
    if (kind == rkCallHeader) {
      TMergeRow header;
      ReadMergeRow(header);
      PassOverCall(header.Content.ValueText, calls);
      continue;
    }
    Assert(kind != rkEndMarker, "A dropped block has no end", "merge_pass");
    TMergeRow row;
    ReadMergeRow(row);
    if (kind == rkRowStart || kind == rkRowEnd) SetInTable(kind == rkRowStart ? 1 : 0);
    if (!IsBlockRow(kind)) continue;
    if (TVqScanInfo* current = scans_->Current()) current->FirstPass = true;
    scans_->SetCurrent(row.Block.Number);
    if (kind == end_kind && row.Block.Number == block.Number) {
      WriteOut(block.SkipBraces + row.Block.Markup + row.Block.LineMarkup);
      return;
    }
  }
}

void TVqRTF::PrepareBlock(TVqScanInfo& block, const std::string& line_markup) {
  const bool scan = block.Kind == bkScan;
  const int32_t end_kind = scan ? rkEndScan : rkBranchEnd;
  std::string skip;   // braces of everything a drop passes over
  std::string pass;   // braces of one pass through a scan, from its restart point
  bool counting = scan && !block.HasEntry;
  AppendBraces(line_markup, skip);
  if (counting) AppendBraces(line_markup, pass);
  for (bool done = false; !done;) {
    ReadHeader();
    const int32_t kind = LastKind();
    Assert(kind != rkEndMarker, "A block has no end", "merge_pass");
    TMergeRow row;
    ReadMergeRow(row);
    std::string text;  // the markup or template text the row stands for
    switch (kind) {
      case rkText:
      case rkVerbatim: {
        const int32_t from = std::max(PrevPos(), 1);
        const int32_t to = std::min(TemplatePos(), TemplateSize() + 1);
        if (to > from)
          text = Template().substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from));
        break;
      }
      case rkMarkup: text = row.Markup; break;
      case rkCallHeader: text = row.Content.Markup; break;
      default:
        if (IsValueRow(kind)) text = row.Content.Markup;
        break;
    }
    if (!IsBlockRow(kind)) {
      AppendBraces(text, skip);
      if (counting) AppendBraces(text, pass);
      continue;
    }
    const bool own = row.Block.Number == block.Number;
    if (own && kind == end_kind) {
      if (counting) AppendBraces(row.Block.Markup, pass);
      done = true;
      continue;
    }
    AppendBraces(row.Block.Markup, skip);
    AppendBraces(row.Block.LineMarkup, skip);
    if (own && kind == rkScanEntry) {
      // Every further record restarts after the entry's own markup, with its line markup.
      counting = true;
      AppendBraces(row.Block.LineMarkup, pass);
    } else if (own && kind == rkScanFooter) {
      if (counting) AppendBraces(row.Block.Markup, pass);
      counting = false;
    } else if (counting) {
      // A nested block's rows count as they print once: a nested scan makes up for its own
      // repeated passes, and a dropped block writes the braces it passes over.
      AppendBraces(row.Block.Markup, pass);
      AppendBraces(row.Block.LineMarkup, pass);
    }
  }
  block.SkipBraces = DropEmptyPairs(skip);
  block.BraceBalance = Balance(pass);
  block.Prepared = true;
  // Back to just after the block's own row.
  RowStream()->SetPosition(block.RowPos);
  ReadHeader();
  SkipRecord();
  SetTemplatePos(block.TextPos);
}
