// Pass 1: the template is read once, from start to end, and compiled into the record stream.
// Every tag is classified and handled by its kind: values become value rows, calls a header
// row, their arguments in postfix order and an end row, block commands their block rows; the
// block structure is checked on the stack of open blocks as the template goes by.
#include <cstring>

#include "organizer/reports/report_errors.h"
#include "organizer/reports/rtf_report.h"
#include "organizer/reports/rtf_syntax.h"
#include "organizer/reports/rtf_text.h"

namespace {

// Drives the first pass over the template and turns it into rows. CompileRecords fetches one tag
// at a time into tag_, and CompileTag hands it to the writer or parser for its kind, all of which
// read the tag's text, markup and source from that shared member. Block commands also push and pop
// scans_, whose top decides which commands are legal next and which block number a row gets. Row
// and template positions are taken around the writes, so the order of the calls fixes where a
// block starts and restarts.
std::string TagUtf8(const std::string& tag_text) { return Windows1252ToUtf8(tag_text); }

// The range test relies on the kinds from tkNumber to tkDate being numbered without other kinds
// between them.
bool IsValueKind(int kind) {
  return kind == tkVariable || (kind >= tkNumber && kind <= tkDate) || kind == tkField ||
         kind == tkDotField;
}

// An id outside the table gives an empty name, so an error message can be built for any id.
const char* FormatName(int32_t format_id) {
  if (format_id < 0 || format_id >= static_cast<int32_t>(TVqBaseFormatIDs.size())) return "";
  return TVqBaseFormatIDs[static_cast<size_t>(format_id)].Name;
}

}  // namespace

TVqRTF::TVqRTF() : scans_(std::make_unique<TVqScans>(this)) {}

TVqRTF::~TVqRTF() = default;

// Maps each upper-cased dataset name to its index in datasets_: a second dataset named Orders is
// entered as ORDERS=1. List and vector must be replaced together or the indexes point to the wrong
// dataset. The pointers are stored without taking ownership.
void TVqRTF::SetDataSets(const std::vector<TDataSet*>& DataSets) {
  datasets_ = DataSets;
  AliasList().Clear();
  for (size_t i = 0; i < datasets_.size(); ++i)
    AliasList().Add(UpperCase(datasets_[i]->Name()) + "=" + std::to_string(i));
}

void TVqRTF::CompileTemplate() {
  LoadRtfTemplate();
  CompileRecords();
}

void TVqRTF::LoadRtfTemplate() {
  ResetDocumentTables();
  LoadTemplate();
  // A template shorter than five bytes, or an empty one, also fails this comparison. The text is
  // released before the throw, so a refused template does not stay loaded.
  if (Template().compare(0, 5, "{\\rtf") != 0) {
    FreeTemplate();
    throw EBadRtfFormat("Template is not RTF file.");
  }
}

void TVqRTF::CompileRecords() {
  ResetScanner();
  // A fresh list makes block numbers start at 1 again for this run.
  scans_ = std::make_unique<TVqScans>(this);
  BeginRecordPass();
  WriteStartMarker();
  while (!TemplateExhausted()) {
    std::string raw;
    // No tag was delivered, so there is nothing to compile; the loop condition decides whether
    // reading goes on.
    if (!ReadNextTag(raw)) continue;
    // Starts from an empty tag so that no text, markup or source of the previous one is carried
    // over.
    tag_ = TTag();
    SplitTag(raw, tag_.Text, tag_.Markup);
    // TagStart() counts from 1 and substr from 0. With TagStart() 11 and TemplatePos() 18 this
    // copies the 7 bytes from index 10, the tag exactly as it stands in the template.
    tag_.Source = Template().substr(static_cast<size_t>(TagStart() - 1),
                                    static_cast<size_t>(TemplatePos() - TagStart()));
    TVqFormatSpec spec;
    const int kind = ClassifyTag(tag_.Text, spec);
    CompileTag(kind, spec);
  }
  WriteEndMarker();
  // A missing end command shows up only here. The innermost open block picks the message: an IF
  // left open inside a scan is reported as a missing endif, not a missing endscan.
  if (const TVqScanInfo* open = scans_->Top()) {
    if (open->Kind == bkScan)
      throw EIllegalScanUse("Nesting error - endscan expected, but end of document found");
    throw EIllegalIFUse("Endif expected, but end of document found");
  }
}

void TVqRTF::CompileTag(int kind, const TVqFormatSpec& spec) {
  switch (kind) {
    case tkCall: WriteFunctionTag(tag_.Text, tag_.Markup, spec); break;
    case tkScan:
    case tkScanEntry:
    case tkScanFooter:
    case tkEndScan: ParseScanCommand(kind); break;
    case tkIf: ParseIf(); break;
    case tkElse: ParseElse(); break;
    case tkEndIf: ParseEndIf(); break;
    case tkExpression: {
      CheckExpression(tag_.Text);
      // Nothing is printed. The row ends the template text before the tag, so that the tag is
      // not copied with the text after it, and keeps only the group braces of the tag's
      // markup, which the document needs to stay balanced.
      std::string braces;
      for (size_t i = 0; i < tag_.Markup.size(); ++i)
        if ((tag_.Markup[i] == '{' || tag_.Markup[i] == '}') && !RtfEscapedAt(tag_.Markup, i))
          braces += tag_.Markup[i];
      WriteMarkup(braces);
      break;
    }
    case tkNoTag: WriteText(); break;
    default: WriteValueRow(kind, tag_.Text, spec, tag_.Markup, tag_.Source); break;
  }
}

// ---- rows

int TVqRTF::RowPosition() const { return static_cast<int>(RowStream()->Position()); }

// 0 stands for a row outside every block. The cast loses nothing because Push refuses a block
// beyond number 65535.
uint16_t TVqRTF::CurrentBlock() {
  const TVqScanInfo* top = scans_->Top();
  return top == nullptr ? 0 : static_cast<uint16_t>(top->Number);
}

// Splits the value into what the row stores for its kind, converting it from the template's code
// page to UTF-8 on the way. A field such as Orders:Name gives alias ORDERS and text Name; a string
// loses its first and last character, the delimiters.
void TVqRTF::WriteValueRow(int kind, const std::string& value, const TVqFormatSpec& spec,
                           const std::string& markup, const std::string& source) {
  TVqRowContent content;
  content.SourceTag = source;
  content.Markup = markup;
  content.Format = spec;
  if (kind == tkString) {
    content.ValueText = TagUtf8(value.substr(1, value.size() - 2));
  } else if (kind == tkField || kind == tkDotField) {
    // Splits at the first separator, so a further one stays in the field part.
    const size_t separator = value.find(kind == tkField ? ':' : '.');
    std::string alias = TagUtf8(value.substr(0, separator));
    // An alias of one character keeps its case; longer ones are upper-cased, as the names in the
    // alias list are.
    content.Alias = alias.size() == 1 ? alias : UpperCase(alias);
    content.ValueText = TagUtf8(value.substr(separator + 1));
  } else {
    content.ValueText = TagUtf8(value);
  }
  WriteRowContent(kind, content);
}

void TVqRTF::WriteFunctionTag(const std::string& TagText, const std::string& Markup,
                              const TVqFormatSpec& Spec) {
  TStringList args;
  int id = 0;
  // Nothing has been written yet when the function is unknown, so the fallback replaces the whole
  // call.
  if (!ParseFunctionCall(TagText, args, id)) {
    // An unknown function is printed like an unknown variable: the tag stays as it stood, or
    // only its markup is kept.
    if ((Options() & eoClearMissedFields) != 0)
      WriteMarkup(Markup);
    else
      WriteText();
    return;
  }
  // Tested before the header row is written; a format that does not suit the function's result
  // stops the compilation.
  if (!FormatAccepts(id, Spec))
    throw EIllegalFunctionUse(std::string("Format function ") + FormatName(Spec.FormatId) +
                              " doesn't conform to it's expression: " + TagUtf8(TagText));
  WriteCompiledCall(TagText, args, id, true, false, Markup, Spec);
}

// Writes a complete call: header, argument rows, end row. A tag in the text passes print, a while
// or if condition passes condition, and the extra calls of a scan command pass neither, as they
// run for their effect alone.
void TVqRTF::WriteCompiledCall(const std::string& call, const TStringList& args, int id, bool print,
                       bool condition, const std::string& markup, const TVqFormatSpec& spec) {
  TVqRowContent header;
  header.SourceTag = tag_.Source;
  header.ValueText = TagUtf8(call);
  header.Markup = markup;
  header.Format = spec;
  // Marks the row as a call; FieldIndex then carries the function's id.
  header.IsValue = 0;
  header.FieldIndex = id;
  WriteCallHeader(header, print, CurrentBlock(), condition);
  WriteCallRows(call, args, id);
  WriteCallEnd();
}

// Writes the arguments before the function that uses them and recurses for nested calls, which get
// no header of their own. F(a, G(b, c)) becomes a, b, c, G with 2 arguments, F with 2 arguments.
void TVqRTF::WriteCallRows(const std::string& call, const TStringList& args, int id) {
  for (int i = 0; i < args.Count(); ++i) {
    const std::string argument = Trim(args[i]);
    // ClassifyTag works on a copy, which keeps the argument as written for the messages and the
    // row's source.
    std::string text = argument;
    TVqFormatSpec spec;
    const int kind = ClassifyTag(text, spec);
    // A format belongs to the tag as a whole and is refused on an argument at any depth.
    if (spec.FormatId != fmtNOFORMAT)
      throw EIllegalFunctionUse("Illegal function use: expression " + TagUtf8(argument) +
                                " has format function " + FormatName(spec.FormatId) +
                                ", which is not allowed within another expression");
    if (IsValueKind(kind)) {
      // The markup is empty because the call's header already carries that of the tag.
      WriteValueRow(kind, text, spec, std::string(), argument);
    } else if (kind == tkCall) {
      TStringList inner;
      int inner_id = 0;
      if (!ParseFunctionCall(text, inner, inner_id))
        throw EIllegalFunctionUse("Function not found: " + TagUtf8(argument));
      WriteCallRows(text, inner, inner_id);
    } else if (kind == tkExpression) {
      throw Exception("Capability not supported: " + TagUtf8(argument));
    } else {
      throw EIllegalFunctionUse("Cannot use " + TagUtf8(argument) + " as argument for another expression");
    }
  }
  // The count tells how many of the preceding results belong to this call. Without arguments the
  // loop writes nothing and this is the sole row.
  WriteCall(id, args.Count());
}

// ---- block commands

bool TVqRTF::TagParts(std::vector<std::string>& parts) const {
  TStringList list;
  // The parts are filled in even when the parentheses do not balance, so the caller can name the
  // last one in its message.
  const bool balanced = SplitArgs(tag_.Text, list);
  parts.clear();
  for (int i = 0; i < list.Count(); ++i) parts.push_back(Trim(list[i]));
  return balanced;
}

// Handles the four scan commands. SCAN opens a block in ParseScan; the other three need a scan as
// the innermost open block, so an IF opened inside the scan must be closed before its ENDSCAN.
void TVqRTF::ParseScanCommand(int Kind) {
  const std::string tag = TagUtf8(tag_.Text);
  std::vector<std::string> parts;
  if (!TagParts(parts) || parts.empty()) {
    if (Kind == tkScan || parts.empty()) throw EIllegalScanUse("Illegal using of \"scan\" keyword: " + tag);
    throw EIllegalScanUse("Cannot process expression " + TagUtf8(parts.back()) + " in scan command " +
                          tag);
  }
  std::string tail;
  CommandLineTail(tail);
  if (Kind == tkScan) {
    ParseScan(parts, tail);
    return;
  }

  TVqScanInfo* scan = scans_->Top();
  const char* name = Kind == tkScanEntry ? "Scanentry" : Kind == tkScanFooter ? "Scanfooter" : "Endscan";
  const char* after = Kind == tkScanFooter ? "Scan" : "scan";
  if (scan == nullptr)
    throw EIllegalScanUse(std::string("Error: ") + name + " must be after " + after + ": " + tag);
  if (scan->Kind != bkScan)
    throw EIllegalScanUse(std::string("Error: ") + name + " is not expected: " + tag);
  const uint16_t number = static_cast<uint16_t>(scan->Number);

  if (Kind == tkScanEntry) {
    if (scan->HasEntry)
      throw EIllegalScanUse("Error: Scanentry already exists for scan block: " + tag);
    // The entry is where further records restart and so has to stand before the footer.
    if (scan->HasFooter)
      throw EIllegalScanUse("Error: Scanentry not allowed after scanfooter: " + tag);
    // Taken before the row is written, so that the entry points at the SCANENTRY row itself.
    const int row = RowPosition();
    WriteScanEntry(tag_.Markup, tail, number);
    scans_->SetEntry(row, TemplatePos());
    // Starts at 1 because parts[0] is the command. These calls follow the entry row and so lie in
    // the stretch that is repeated for further records.
    WriteExtraCalls(parts, 1);
    return;
  }
  if (Kind == tkScanFooter && scan->HasFooter)
    throw EIllegalScanUse("Error: Scanfooter already exists for scan block: " + tag);
  // Written ahead of the move to the next record, so that sums and counts still work on the record
  // just printed.
  WriteExtraCalls(parts, 1);
  // The move is written once per scan: at the footer if there is one, otherwise at ENDSCAN.
  // Writing it at both would skip a record on every round.
  if (Kind == tkScanFooter || !scan->HasFooter) {
    WriteNextRecord(number);
    // The condition is computed again after the move, so that it is judged on the new record.
    if (scan->HasWhile) WriteCondition(scan->WhileText);
  }
  if (Kind == tkScanFooter) {
    // Taken after the move and condition rows, so the footer position names the footer's own row.
    const int row = RowPosition();
    WriteScanFooter(tag_.Markup, tail, number);
    scans_->SetFooter(row, TemplatePos());
    return;
  }
  WriteEndScan(tag_.Markup, tail, number);
  // Comes last: the rows above, including the condition's, are still written with this scan as the
  // current block.
  scans_->Pop();
}

// Reads the alias and the options, then writes the rows in the order condition, scan, extra calls.
// Options may come in any order and case; a part that is no known option is kept as an extra call
// and checked later.
void TVqRTF::ParseScan(const std::vector<std::string>& parts, const std::string& line_markup) {
  const std::string tag = TagUtf8(tag_.Text);
  const std::string& command = parts.front();
  if (command.empty() || command.back() != ')')
    throw EIllegalScanUse("Illegal using of \"scan\" keyword: " + TagUtf8(command));
  const size_t open = command.find('(');
  // Cuts out what stands between the parentheses: scan(Orders) has 12 characters with "(" at 4, so
  // 6 characters from index 5 are taken. Empty parentheses mean a scan without dataset.
  const std::string alias = Trim(command.substr(open + 1, command.size() - open - 2));
  TDataSet* dataset = nullptr;
  if (!alias.empty()) {
    const int index = AliasIndex(alias);
    if (index < 0 || index >= static_cast<int>(datasets_.size()))
      throw EIllegalScanUse("Scan Alias not found: " + TagUtf8(alias));
    dataset = datasets_[static_cast<size_t>(index)];
  }
  bool page = false;
  bool no_eof = false;
  std::string condition;
  std::vector<std::string> extra;
  for (size_t i = 1; i < parts.size(); ++i) {
    // Lower-cased for comparison alone; the condition is stored as written. "while(" and ")" make
    // 7 characters, so the length test keeps an empty while() from counting as a condition.
    const std::string option = LowerCase(parts[i]);
    if (option == "page") {
      page = true;
    } else if (option == "noeof") {
      no_eof = true;
    } else if (option.size() > 7 && option.starts_with("while(") && option.back() == ')') {
      if (!condition.empty())
        throw EIllegalScanUse("More than one \"while\" function is not allowed in command " + tag);
      condition = parts[i];
    } else {
      extra.push_back(parts[i]);
    }
  }
  // A scan with neither would have nothing to end it, since HasRecord is true whenever there is no
  // dataset.
  if (dataset == nullptr && condition.empty())
    throw EIllegalScanUse(
        "Either \"scan\" with DataSet or \"while\" function must be present in command " + tag);

  // The condition is evaluated just before the scan starts, in the block around it.
  if (!condition.empty()) WriteCondition(condition);
  // Position of the scan row, after any condition rows. Push also uses it as the first restart
  // point, until a SCANENTRY replaces it.
  const int row = RowPosition();
  TVqScanInfo& scan = scans_->Push(row, TemplatePos(), bkScan, condition, !condition.empty(),
                                   no_eof, page, dataset);
  const uint16_t number = static_cast<uint16_t>(scan.Number);
  if (condition.empty())
    WriteScan(tag_.Markup, line_markup, number);
  else
    WriteScanWhile(tag_.Markup, line_markup, number);
  // Starts at 0 because extra holds neither the command nor the options.
  WriteExtraCalls(extra, 0);
}

// Compiles the whole while(...) text as a function call whose result goes to the condition. It is
// called before the scan row and again after each move to a next record, with the same text.
void TVqRTF::WriteCondition(const std::string& condition) {
  TStringList args;
  int id = 0;
  if (!ParseFunctionCall(condition, args, id))
    throw EIllegalFunctionUse("Function not found: " + TagUtf8(condition));
  WriteCompiledCall(condition, args, id, false, true, std::string(), TVqFormatSpec());
}

// Compiles the calls listed after a scan command, from index first on. A part must be a plain
// function call without format; its arguments are checked per function before its rows are
// written.
void TVqRTF::WriteExtraCalls(const std::vector<std::string>& parts, size_t first) {
  const std::string tag = TagUtf8(tag_.Text);
  for (size_t i = first; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string call = part;
    TVqFormatSpec spec;
    if (ClassifyTag(call, spec) != tkCall)
      throw EIllegalScanUse("Cannot process expression " + TagUtf8(part) + " in scan command " + tag);
    if (spec.FormatId != fmtNOFORMAT)
      throw EIllegalScanUse("Format function " + TagUtf8(part) + " not allowed in scan command " + tag);
    TStringList args;
    int id = 0;
    if (!ParseFunctionCall(call, args, id))
      throw EIllegalFunctionUse("Function not found: " + TagUtf8(part));

    // The argument at index must be of one of the kinds the test accepts.
    const auto check = [&](int index, bool (*accepts)(int), const char* expected) {
      const std::string argument = Trim(args[index]);
      std::string text = argument;
      TVqFormatSpec argument_spec;
      const int kind = ClassifyTag(text, argument_spec);
      if (argument_spec.FormatId != fmtNOFORMAT)
        throw EIllegalFunctionUse("Illegal function use: " + TagUtf8(argument) +
                                  " - format function not allowed in scan command in expression " +
                                  TagUtf8(part));
      if (!accepts(kind))
        throw EIllegalFunctionUse("Illegal function use: " + TagUtf8(argument) + " - " + expected +
                                  " in expression " + TagUtf8(part));
    };
    const auto variable = [](int kind) { return kind == tkVariable; };
    const auto first_argument = [](int kind) {
      return kind == tkField || kind == tkDotField || kind == tkVariable || kind == tkCall;
    };
    // Every argument must be a report variable, whatever their number.
    if (id == fnVAR) {
      for (int k = 0; k < args.Count(); ++k)
        check(k, variable, "report variable expected as argument");
    } else if (id == fnSUM || id == fnCTN || id == fnCTS) {
      // What is summed or counted may be a field, a variable or a call, but the second argument
      // has to be a report variable.
      check(0, first_argument, "datafield, variable or UDF expected as first argument");
      check(1, variable, "report variable expected as second argument");
      // The keyword is compared in upper case, so "noreset" is accepted too.
      if (args.Count() > 2 && UpperCase(Trim(args[2])) != "NORESET")
        throw EIllegalFunctionUse(
            "Illegal function use: " + TagUtf8(Trim(args[2])) +
            " - symbol \")\" or keyword \"NORESET\" expected as third argument in expression " +
            TagUtf8(part));
    }
    WriteCompiledCall(call, args, id, false, false, std::string(), TVqFormatSpec());
  }
}

// Writes the condition, then opens the branch. The order matters: the condition's rows belong to
// the surrounding block, as the new one is not pushed until they are written.
void TVqRTF::ParseIf() {
  const std::string tag = TagUtf8(tag_.Text);
  std::vector<std::string> parts;
  if (!TagParts(parts) || parts.size() != 1)
    throw EIllegalIFUse("Illegal using of \"if\" command: " + tag);
  const std::string& part = parts.front();
  if (part.empty() || part.back() != ')')
    throw EIllegalIFUse("Illegal using of \"if\" keyword: " + TagUtf8(part));
  std::string tail;
  CommandLineTail(tail);
  TStringList args;
  // The function is known to be fnIF, so the arguments are parsed directly, without looking up a
  // name.
  ParseCallArguments(part, part.find('('), fnIF, args);
  WriteCompiledCall(part, args, fnIF, false, true, std::string(), TVqFormatSpec());
  const int row = RowPosition();
  const TVqScanInfo& branch =
      scans_->Push(row, TemplatePos(), bkIfBranch, std::string(), false, false, false, nullptr);
  WriteBranch(tag_.Markup, tail, static_cast<uint16_t>(branch.Number), false);
}

// Closes the if-branch and opens the else-branch as its sibling. If the IF is block 2 at level 1,
// the ELSE becomes block 3 at level 1.
void TVqRTF::ParseElse() {
  const std::string tag = TagUtf8(tag_.Text);
  std::vector<std::string> parts;
  if (!TagParts(parts) || parts.size() != 1)
    throw EIllegalIFUse("Illegal using of \"Else\" command: " + tag);
  const TVqScanInfo* branch = scans_->Top();
  if (branch == nullptr) throw EIllegalIFUse("Error: \"else\" must be after \"if\": " + tag);
  // Also refuses a second ELSE, because the innermost block is an else-branch by then.
  if (branch->Kind != bkIfBranch) throw EIllegalIFUse("Error: \"else\" is not expected: " + tag);
  std::string tail;
  CommandLineTail(tail);
  // The ELSE tag's markup goes with the end of the if-branch, which is always written.
  WriteBranchEnd(tag_.Markup, tail, static_cast<uint16_t>(branch->Number));
  // Has to come before the Push below, or the else-branch would be nested one level too deep
  // inside the if-branch.
  scans_->Pop();
  const int row = RowPosition();
  const TVqScanInfo& other =
      scans_->Push(row, TemplatePos(), bkElseBranch, std::string(), false, false, false, nullptr);
  // Markup and tail are empty because the end row of the if-branch has already taken them; passing
  // them twice would double the tag's braces.
  WriteBranch(std::string(), std::string(), static_cast<uint16_t>(other.Number), true);
}

void TVqRTF::ParseEndIf() {
  const std::string tag = TagUtf8(tag_.Text);
  std::vector<std::string> parts;
  if (!TagParts(parts) || parts.size() != 1)
    throw EIllegalIFUse("Illegal using of \"endif\" command: " + tag);
  const TVqScanInfo* branch = scans_->Top();
  if (branch == nullptr) throw EIllegalIFUse("Error: \"endif\" must be after \"if\": " + tag);
  // Both branch kinds pass, so one ENDIF closes an IF with or without ELSE.
  if (branch->Kind == bkScan) throw EIllegalIFUse("Error: \"endif\" is not expected: " + tag);
  std::string tail;
  CommandLineTail(tail);
  WriteBranchEnd(tag_.Markup, tail, static_cast<uint16_t>(branch->Number));
  // Removes a single block: ELSE has already popped the if-branch, so no second Pop is needed.
  scans_->Pop();
}
