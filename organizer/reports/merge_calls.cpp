// Calls in pass 2: the rows of a call (its arguments in postfix order, each call row closing
// one function) are evaluated on a stack. A variable argument is the report variable of that
// name, a literal a value, a field argument the dataset field itself; each function pops its
// arguments and pushes its result: nothing, a value, a picture or a memory stream. The result
// of the outermost call is printed, or becomes the condition register.
#include <QImage>
#include <iterator>
#include <memory>

#include "organizer/reports/report_errors.h"
#include "organizer/reports/rtf_report.h"
#include "organizer/reports/rtf_text.h"
#include "platform/db/field.h"

// Evaluates the recorded calls of a template, or reads past them without printing. EvaluateCall
// and PassOverCall both use RunCallRows, which consumes the rows up to the end row and, depending
// on the mode, hands each function to RunFunction, to CreateTotals or to neither. Each function
// leaves exactly one item, an empty one if it has no result, so the argument counts of the
// enclosing calls hold in every mode. Totals live on as report variables found by name, and the
// current scan block decides when they start again.
struct TVqCallItem {
  enum TKind { kNil, kVariable, kValue, kField, kPicture, kStream };
  TKind Kind = kNil;
  // kVariable: bound to the report's variable of the argument's name; kValue: detached, holding
  // the value.
  std::unique_ptr<TVqReportVariable> Variable;
  TField* Field = nullptr;        // kField; none while the call is not evaluated
  TDataSet* DataSet = nullptr;    // the field's dataset
  std::unique_ptr<QImage> Picture;
  std::unique_ptr<TMemoryStream> Stream;
  std::string Source;  // the argument as written (Windows-1252), for messages
};

namespace {

using TItems = std::vector<TVqCallItem>;

// Wraps a text in an unnamed variable, so literals and results are read through the same
// conversions as report variables. Functions also call it with an empty text and set the result
// afterwards.
TVqCallItem ValueItem(TVqBaseReport* report, const std::string& text) {
  TVqCallItem item;
  item.Kind = TVqCallItem::kValue;
  item.Variable = std::make_unique<TVqReportVariable>(report, std::string(), 1);
  item.Variable->SetAsString(text);
  return item;
}

// To be checked before NumberOf, TextOf or BooleanOf: they use Variable for every kind but a
// field, and it is null in an empty, picture or stream item.
bool HasValue(const TVqCallItem& item) {
  return item.Kind == TVqCallItem::kVariable || item.Kind == TVqCallItem::kValue ||
         item.Kind == TVqCallItem::kField;
}

// A field of a dataset standing at its end has no value: it reads as 0, empty or false.
bool AtEnd(const TVqCallItem& item) {
  // Needs the dataset, which RunCallRows looks up only in Evaluate mode.
  return item.Kind == TVqCallItem::kField && item.DataSet->Eof();
}

double NumberOf(const TVqCallItem& item) {
  if (item.Kind != TVqCallItem::kField) return item.Variable->AsFloat();
  // The end is tested first, so that the field is not read there; a null field counts as 0.
  return AtEnd(item) || item.Field->IsNull() ? 0 : item.Field->AsFloat();
}

std::string TextOf(const TVqCallItem& item) {
  if (item.Kind != TVqCallItem::kField) return item.Variable->AsString();
  return AtEnd(item) ? std::string() : item.Field->AsString();
}

bool BooleanOf(const TVqCallItem& item) {
  if (item.Kind != TVqCallItem::kField) return item.Variable->AsBoolean();
  return !AtEnd(item) && item.Field->AsBoolean();
}

// The name must be given in upper case, since only the variable's own name is converted: "NoReset"
// matches "NORESET". Without a name any variable matches.
bool IsVariable(const TVqCallItem& item, const char* name = nullptr) {
  return item.Kind == TVqCallItem::kVariable &&
         (name == nullptr || UpperCase(item.Variable->Name()) == name);
}

std::string U(const std::string& text) { return Windows1252ToUtf8(text); }

}  // namespace

void TVqRTF::EvaluateCall() {
  TVqRowContent header;
  bool print = false;
  bool condition = false;
  uint16_t block = 0;
  // Must come first: it moves the reader to the call's rows and supplies the block and the two
  // flags.
  ReadCallHeader(header, print, condition, block);
  // Set before the rows run, because RunTotal asks the current block whether a total starts again.
  scans_->SetCurrent(block);
  TItems stack;
  RunCallRows(header.ValueText, stack, TCallMode::Evaluate);
  Assert(stack.size() == 1, "A call leaves one result", "merge_calls");
  TVqCallItem& result = stack.back();
  if (print) PrintResult(result, header);
  // A call without a readable value, such as a picture, makes the condition false; the HasValue
  // test also keeps BooleanOf from a null variable.
  if (condition) condition_ = HasValue(result) && BooleanOf(result);
}

// Expects the reader to stand at the first row of the call, as it does in EvaluateCall after the
// header. Whatever is left on the stack is discarded.
void TVqRTF::PassOverCall(const std::string& call, TCallMode mode) {
  TItems stack;
  RunCallRows(call, stack, mode);
}

// For SUM(price,total) the two argument rows raise the stack to 2 items; the call row then takes
// both and pushes one, which is what remains at the end row.
void TVqRTF::RunCallRows(const std::string& call, TItems& stack, TCallMode mode) {
  for (;;) {
    ReadHeader();
    const int32_t kind = LastKind();
    switch (kind) {
      case rkCallEnd: ReadCallEnd(); return;
      case rkVariable:
      case rkNumber:
      case rkString:
      case rkBoolean:
      case rkDate: {
        TVqRowContent content;
        ReadRowContent(content);
        TVqCallItem item;
        if (kind == rkVariable) {
          item.Kind = TVqCallItem::kVariable;
          // An unknown name is no error yet: SUM and VAR create variables from such names, so each
          // function makes its own check.
          item.Variable = std::make_unique<TVqReportVariable>(this, content.ValueText);
        } else {
          // Date literals are converted only when the value is going to be used; in the other
          // modes the text stays as recorded.
          const bool date = kind == rkDate && mode == TCallMode::Evaluate;
          item = ValueItem(this, date ? DateLiteralText(content.ValueText) : content.ValueText);
        }
        item.Source = content.SourceTag;
        stack.push_back(std::move(item));
        break;
      }
      case rkField:
      case rkDotField: {
        TVqRowContent content;
        ReadRowContent(content);
        TVqCallItem item;
        item.Kind = TVqCallItem::kField;
        item.Source = content.SourceTag;
        // Otherwise the item keeps null pointers, and code run in the other modes may look at its
        // kind only.
        if (mode == TCallMode::Evaluate) {
          item.Field = ResolveField(content, item.DataSet);
          if (item.Field == nullptr)
            throw EIllegalFunctionUse("Illegal function use: " + call + " - dataset field " +
                                      content.ValueText + " not found");
        }
        stack.push_back(std::move(item));
        break;
      }
      case rkCall: {
        int32_t id = 0;
        int32_t count = 0;
        ReadCall(id, count);
        // Has to precede the iterator arithmetic below, which would leave the stack for a count
        // that is negative or too large.
        Assert(count >= 0 && static_cast<size_t>(count) <= stack.size(),
               "A call has fewer arguments than it takes", "merge_calls");
        // The last count items, deepest first, are the arguments in written order. They are moved
        // out and the emptied entries erased before the result is pushed.
        const auto first = stack.end() - count;
        TItems args(std::make_move_iterator(first), std::make_move_iterator(stack.end()));
        stack.erase(first, stack.end());
        // The call as it was written, for messages about its result.
        std::string source = id >= 0 || id == fnBrackets ? std::string() : TVQBaseFunctionIDs[static_cast<size_t>(-id - 1)].Name;
        // User functions take their name from the list. An id beyond it leaves the name empty here
        // and is caught by RunUserFunction when evaluated.
        if (id >= 0 && UDFList() != nullptr && id < UDFList()->Count())
          source = UDFList()->Functions().Items(id)->Name();
        source += "(";
        // The source of a nested call was built when its own row was read, so the outer text
        // contains it in full.
        for (size_t i = 0; i < args.size(); ++i) source += (i == 0 ? "" : ",") + args[i].Source;
        source += ")";
        TVqCallItem result;
        if (mode == TCallMode::Evaluate)
          result = RunFunction(call, id, args);
        else if (mode == TCallMode::CreateTotals)
          CreateTotals(id, args);
        // Set last, because RunFunction returns a new item that carries no source.
        result.Source = source;
        stack.push_back(std::move(result));
        break;
      }
      default: throw EIOError("Undefined argument in UDF");
    }
  }
}

// Ids from 0 up go to user functions. Totals, VAR and brackets check their own arguments; IF,
// WHILE and the comparisons share the check that every argument has a value, and all of them yield
// a boolean.
TVqCallItem TVqRTF::RunFunction(const std::string& call, int id, TItems& args) {
  if (id >= 0) return RunUserFunction(call, id, args);
  switch (id) {
    case fnSUM:
    case fnCTN:
    case fnCTS: return RunTotal(call, id, args);
    case fnVAR:
      // All arguments are checked before the first variable is created, so a rejected call adds
      // none.
      for (const TVqCallItem& argument : args)
        if (!IsVariable(argument) || Trim(argument.Variable->Name()).empty())
          throw EIllegalFunctionUse("Illegal function use: " + call +
                                    " - VAR function may be used only with variable identifiers");
      CreateTotals(id, args);
      return TVqCallItem();
    case fnBrackets: {
      const TVqCallItem& argument = args.front();
      if (!HasValue(argument))
        throw EIllegalFunctionUse("Illegal brackets use in expression: " + call +
                                  " - result type udfrTVqReportVariable expected inside the "
                                  "brackets");
      if (IsVariable(argument) && VarIndex(argument.Variable->Name()) == 0)
        throw EIllegalFunctionUse("Illegal expression: " + call + " - report variable " +
                                  argument.Variable->Name() + " not found");
      // The result is a detached copy of the text, so a bracketed variable no longer counts as a
      // variable, for example as the second argument of SUM.
      return ValueItem(this, TextOf(argument));
    }
    default: break;
  }
  for (const TVqCallItem& argument : args)
    if (!HasValue(argument))
      throw EIllegalFunctionUse("Illegal function use: " + call +
                                " - result type udfrTVqReportVariable expected as argument");
  TVqCallItem result = ValueItem(this, std::string());
  if (id == fnIF || id == fnWHILE) {
    result.Variable->SetAsBoolean(BooleanOf(args.front()));
    return result;
  }
  // The comparisons: five operators (=, <, >, <=, >=) over numbers, texts and booleans.
  Assert(id <= fnReserved_EQN && id >= fnReserved_GTEQB, "Unknown built-in function",
         "merge_calls");
  // The ids run without gaps from -5 down to -19. For fnReserved_GTS, -12, the difference is 7:
  // group 1 means texts and operator 2 means ">".
  const int group = (fnReserved_EQN - id) / 5;
  const int op = (fnReserved_EQN - id) % 5;
  int order = 0;
  if (group == 0) {
    const double a = NumberOf(args[0]);
    const double b = NumberOf(args[1]);
    order = a < b ? -1 : (a > b ? 1 : 0);
  } else if (group == 1) {
    // Texts are compared byte by byte: case matters, and "10" comes before "9".
    order = TextOf(args[0]).compare(TextOf(args[1]));
  } else {
    // False sorts before true.
    order = static_cast<int>(BooleanOf(args[0])) - static_cast<int>(BooleanOf(args[1]));
  }
  static constexpr bool kResults[5][3] = {
      {false, true, false},  // =
      {true, false, false},  // <
      {false, false, true},  // >
      {true, true, false},   // <=
      {false, true, true},   // >=
  };
  // Only the sign of the order counts, as compare may return any number. For 3 <= 5 the order is
  // -1, so column 0 of the fourth row gives true.
  result.Variable->SetAsBoolean(kResults[op][order < 0 ? 0 : (order == 0 ? 1 : 2)]);
  return result;
}

// Adds one value to a total and yields nothing to print. Relies on at least two arguments, the
// minimum in the function table. All checks come before the total is created or changed, so a
// rejected call leaves it as it was.
TVqCallItem TVqRTF::RunTotal(const std::string& call, int id, TItems& args) {
  const TVqCallItem& value = args[0];
  if (!HasValue(value))
    throw EIllegalFunctionUse("Illegal function use: " + call +
                              " - result type udfrTVqReportVariable expected as argument");
  if (IsVariable(value) && VarIndex(value.Variable->Name()) == 0)
    throw EIllegalFunctionUse("Illegal function use: " + call + " - report variable " +
                              value.Variable->Name() + " not found");
  if (!IsVariable(args[1]))
    throw EIllegalFunctionUse("Illegal function use: " + U(args[1].Source) +
                              " - report variable expected as second argument in expression " +
                              call);
  // The keyword arrives as an ordinary variable row and is recognised by its name, in any case.
  if (args.size() > 2 && !IsVariable(args[2], "NORESET"))
    throw EIllegalFunctionUse(
        "Illegal function use: " + U(args[2].Source) +
        " - symbol \")\" or keyword \"NORESET\" expected as third argument in expression " + call);
  const bool no_reset = args.size() > 2;
  TVqReportVariable& total = *args[1].Variable;
  if (VarIndex(total.Name()) == 0) AddVar(total.Name(), "0");
  // A total starts again outside every block and at the first pass of its block.
  const TVqScanInfo* block = scans_->Current();
  // Runs before the addition, so the first record is counted. Over the values 5, 0 and 7, SUM ends
  // at 12 and CTN at 2; outside a block the total is just the last value.
  if (!no_reset && (block == nullptr || block->FirstPass)) total.SetAsFloat(0);
  double add = 0;
  switch (id) {
    case fnSUM: add = NumberOf(value); break;
    case fnCTN: add = NumberOf(value) != 0 ? 1 : 0; break;
    // CTS counts texts that are not blank, so unlike CTN it counts a "0".
    default: add = Trim(TextOf(value)).empty() ? 0 : 1; break;
  }
  if (add != 0) total.SetAsFloat(total.AsFloat() + add);
  return TVqCallItem();
}

// Prepares the variables of a call without computing anything, both when a call is passed over and
// for VAR during evaluation. Unsuitable arguments are skipped silently; the errors are raised when
// the call is evaluated.
void TVqRTF::CreateTotals(int id, TItems& args) {
  if (id == fnVAR) {
    for (const TVqCallItem& argument : args) {
      if (!IsVariable(argument)) continue;
      const std::string name = Trim(argument.Variable->Name());
      // An existing variable keeps its value; a new one starts as empty text, where a total starts
      // as "0".
      if (!name.empty() && VarIndex(name) == 0) AddVar(name, std::string());
    }
    return;
  }
  if ((id != fnSUM && id != fnCTN && id != fnCTS) || args.size() < 2 || !IsVariable(args[1]))
    return;
  TVqReportVariable& total = *args[1].Variable;
  if (VarIndex(total.Name()) == 0) AddVar(total.Name(), "0");
  // A total kept over the records of an outer scan keeps what it has.
  if (!(args.size() > 2 && IsVariable(args[2], "NORESET"))) total.SetAsFloat(0);
}

TVqCallItem TVqRTF::RunUserFunction(const std::string& call, int id, TItems& args) {
  Assert(UDFList() != nullptr && id < UDFList()->Count(), "Unknown user defined function",
         "merge_calls");
  const TVqUDF& function = *UDFList()->Functions().Items(id);
  // Owns the values made from fields. The argument list holds bare pointers to them, so this
  // vector must live until the function has returned; growing it does not move the variables
  // themselves.
  std::vector<std::unique_ptr<TVqReportVariable>> field_values;
  TVqUDFArgs arguments;
  for (const TVqCallItem& argument : args) {
    if (IsVariable(argument) && VarIndex(argument.Variable->Name()) == 0)
      throw EIllegalFunctionUse("Illegal function use: " + call + " - report variable " +
                                argument.Variable->Name() + " not found");
    if (!HasValue(argument))
      throw EIllegalFunctionUse("Illegal function use: " + call +
                                " - result type udfrTVqReportVariable expected as argument");
    if (argument.Kind == TVqCallItem::kField) {
      // A field reaches the function as a value holding its text.
      field_values.push_back(std::make_unique<TVqReportVariable>(this, std::string(), 1));
      field_values.back()->SetAsString(TextOf(argument));
      arguments.push_back(field_values.back().get());
    } else {
      arguments.push_back(argument.Variable.get());
    }
  }
  TVqCallItem result;
  // Only the member that fits the result type is set; it points into the result item, which the
  // function fills in place.
  TVqUDFResult target;
  switch (function.ResultType()) {
    case udfrNil: break;
    case udfrTVqReportVariable:
      result = ValueItem(this, std::string());
      target.Variable = result.Variable.get();
      break;
    case udfrTPicture:
      result.Kind = TVqCallItem::kPicture;
      result.Picture = std::make_unique<QImage>();
      target.Picture = result.Picture.get();
      break;
    case udfrTMemoryStream:
      result.Kind = TVqCallItem::kStream;
      result.Stream = std::make_unique<TMemoryStream>();
      target.Stream = result.Stream.get();
      break;
    default:
      throw EIllegalFunctionUse("Result type defined in function" + function.Name() +
                                " is not supported");
  }
  // Without a handler the result stays as prepared: an empty value, picture or stream.
  if (function.OnCalculate)
    function.OnCalculate(this, arguments, static_cast<int>(arguments.size()), target);
  return result;
}

void TVqRTF::PrintResult(TVqCallItem& result, const TVqRowContent& header) {
  switch (result.Kind) {
    case TVqCallItem::kVariable:
    case TVqCallItem::kValue:
    case TVqCallItem::kField:
      // WriteTextValue receives the markup along with the text, hence the return: the write at the
      // end would add it a second time.
      WriteTextValue(TextOf(result), header.Format, header.Markup);
      return;
    case TVqCallItem::kPicture: {
      // The picture's format index is the number of FIMG(call, n); 0 without it.
      TVqFormatSpec spec = header.Format;
      // Any other format is replaced by FIMG with index 0, since the width of a numeric format
      // would be taken for a picture format index.
      if (spec.FormatId != fmtFIMG) spec = TVqFormatSpec{fmtFIMG, 0, spec.Digits};
      WritePicture(*result.Picture, spec);
      break;
    }
    case TVqCallItem::kStream:
      // The bytes go to the output directly, without the value format that texts pass through.
      WriteOut(std::string(result.Stream->Bytes().begin(), result.Stream->Bytes().end()));
      break;
    case TVqCallItem::kNil: break;
  }
  WriteOut(header.Markup);
}
