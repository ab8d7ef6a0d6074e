// The reporting window's logic: areas, template lists, the filtered record list, the list's
// comparison, the report sort order, the filter row snapshot, template functions and a run.
#include "organizer/reports/reporting_logic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <utility>
#include <vector>

#include "organizer/reports/report_variable.h"
#include "organizer/reports/rtf_report.h"
#include "organizer/reports/scan_info.h"
#include "organizer/reports/udf.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/field_text.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/ini_file.h"
#include "platform/core/locale_format.h"
#include "platform/core/string_list.h"
#include "platform/core/utf8_text.h"

namespace {

struct TAreaEntry {
  const char* Name;
  const char* QueryName;
  TQvoTable TdbMod::*FilterTable;
  TQvoQuery TdbMod::*Query;
};

constexpr std::array<TAreaEntry, 6> kAreas{{
    {"Calendar", "CA", &TdbMod::tblEventFilter, &TdbMod::CA},
    {"Tasks", "TA", &TdbMod::tblTaskFilter, &TdbMod::TA},
    {"Contacts", "CO", &TdbMod::tblContactFilter, &TdbMod::CO},
    {"Planner", "PL", &TdbMod::tblPlannerFilter, &TdbMod::PL},
    {"Anniversary", "AN", &TdbMod::tblAnniversaryFilter, &TdbMod::AN},
    {"Expenses", "EX", &TdbMod::tblExpenseFilter, &TdbMod::EX},
}};


void CheckEntity(int Entity) {
  if (Entity < 1 || Entity > 6) throw EAssertionFailed("No report area " + std::to_string(Entity), "reporting");
}

bool ReadInteger(const std::string& text, int& value) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(t.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

int IntegerOf(const std::string& text) {
  int value = -1;
  return ReadInteger(text, value) ? value : -1;
}

int Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Compares value with target by a comparison kind: 0 at least, 1 at most, 2 equal.
template <typename T>
bool Compares(int kind, T value, T target) {
  switch (kind) {
    case 0: return value >= target;
    case 1: return value <= target;
    case 2: return value == target;
    default: return false;
  }
}

bool WithinDays(TDateTime value, TDateTime from, TDateTime to) {
  const double day = std::floor(value);
  return day >= std::floor(from) && day <= std::floor(to);
}

// The id a category link of the area's record names: MasterID where the query has one.
int CategoryEntityID(TDataSet& record, const char* field) {
  TField* f = record.FindField(field);
  if (f == nullptr) f = record.FindField("RecordID");
  return f != nullptr ? f->AsInteger() : -1;
}

// The parts of text between blanks and tabs.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t begin = text.find_first_not_of(" \t", at);
    if (begin == std::string::npos) break;
    const size_t end = std::min(text.find_first_of(" \t", begin), text.size());
    words.push_back(text.substr(begin, end - begin));
    at = end;
  }
  return words;
}

std::function<bool(const std::string&)>& DocumentOpener() {
  static std::function<bool(const std::string&)> opener;
  return opener;
}

}  // namespace

TReportingArea ReportingArea(int Entity) {
  CheckEntity(Entity);
  const TAreaEntry& e = kAreas[static_cast<size_t>(Entity - 1)];
  return {Entity, e.Name, e.QueryName, &(dbMod->*e.FilterTable), &(dbMod->*e.Query),
          AreaFilterReader(Entity)};
}

std::string ReportTemplateFolder(const TReportingArea& Area) {
  return Globals.ReportsDir + Area.Name + std::string(1, std::filesystem::path::preferred_separator);
}

std::vector<std::string> ListReportTemplates(const std::string& Folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(Folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::filesystem::path& path = it->path();
    if (path.extension() != ".rtf" || it->is_directory(error)) continue;
    names.push_back(path.stem().string());
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int c = CompareTextIgnoreCase(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  return names;
}

std::string NoReportTemplatesText(const std::string& Folder) {
  std::string folder = Folder;
  if (folder.size() > 1 && folder.back() == std::filesystem::path::preferred_separator) folder.pop_back();
  return "No report templates in " + folder + ". Make one with Vellumor.";
}

namespace {

// The test of a row of the calendar or the anniversaries (an occurrence of master_id): the
// filter's categories, when it has any.
bool MasterRecordPasses(const TReportingFilter& filter, int master_id) {
  return !filter.Filtered || filter.Categories.empty() || CategoryFilterContains(master_id);
}

}  // namespace

bool ReportingRecordPasses(int Entity, const TReportingFilter& Filter, TDataSet& Record) {
  if (!Filter.Filtered) return true;
  const bool categories = !Filter.Categories.empty();
  auto field = [&Record](const char* name) -> TField& { return Record.FieldByName(name); };
  switch (Entity) {
    case 1:
    case 5:
      return MasterRecordPasses(Filter, CategoryEntityID(Record, "MasterID"));
    case 2:
      if (categories && !CategoryFilterContains(field("RecordID").AsInteger())) return false;
      if (!WithinDays(field("DueDate").AsDateTime(), Filter.FromDate, Filter.ToDate)) return false;
      if (Filter.Priority != 0 && field("Priority").AsInteger() != Filter.Priority) return false;
      return Compares(Filter.PercentType, field("PercentComplete").AsInteger(), Filter.Percent);
    case 3:
      if (categories && !CategoryFilterContains(field("RecordID").AsInteger())) return false;
      if (Filter.BusinessOnly && !field("IsBusiness").AsBoolean()) return false;
      if (Filter.PrivateOnly && field("IsBusiness").AsBoolean()) return false;
      return true;
    case 4:
      if (categories && !CategoryFilterContains(CategoryEntityID(Record, "MasterID"))) return false;
      return Filter.EventType == 0 || field("EventTypeID").AsInteger() == Filter.EventType;
    case 6:
      if (categories && !CategoryFilterContains(CategoryEntityID(Record, "MasterID"))) return false;
      if (!WithinDays(field("ExpenseDate").AsDateTime(), Filter.FromDate, Filter.ToDate))
        return false;
      // In single precision, as the expenses list compares amounts.
      return Compares(Filter.AmountType, static_cast<float>(field("Amount").AsFloat()),
                      static_cast<float>(Filter.Amount));
    default:
      CheckEntity(Entity);
      return true;
  }
}

const std::string& TReportingRow::Text(size_t Column) const {
  const size_t shared = Shared ? Shared->size() : 0;
  if (Column < SharedAt) return Own.at(Column);
  if (Column < SharedAt + shared) return (*Shared)[Column - SharedAt];
  return Own.at(Column - shared);
}

int TReportingRow::RecordID() const { return Count() == 0 ? -1 : IntegerOf(Text(Count() - 1)); }

namespace {

// ---- the calendar's list in two narrow statements
//
// The calendar's report query gives one wide row per occurrence (every appointment's texts
// and notes again for each of its days) and stores and sorts them all. For the list, each
// appointment's own fields are read once, and its occurrences' dates and ids through the same
// tables and conditions, unsorted; the occurrences are then sorted as the report query's
// order sorts them. The rows are the report query's, text for text, in its order.

// The report query's columns, in order, as the calendar's list builds them.
constexpr std::array<const char*, 8> kCalendarColumns{
    "EventDate", "StartTime", "Duration", "Description", "Notes", "IsFromOutlook", "MasterID",
    "RecordID"};
// Its select list as the data module declares it, and its own order.
constexpr const char* kCalendarSelect =
    "select d.EventDate, m.StartTime, m.Duration, m.Description, m.Notes, m.FromOutlook as "
    "'IsFromOutlook', m.ID as 'MasterID', d.ID as 'RecordID' ";
constexpr const char* kCalendarOrderBy = "order by d.EventDate, m.StartTime";
// The occurrences: their own columns and their appointment.
constexpr const char* kOccurrenceSelect = "select d.EventDate, m.ID as 'MasterID', d.ID as 'RecordID' ";
// The user's appointments with the columns the list shows of them.
constexpr const char* kAppointmentStatement =
    "select m.StartTime, m.Duration, m.Description, m.Notes, m.FromOutlook, m.ID from "
    "EventMaster m where m.ResourceID = :parm1";

// A number that orders as the report query's result index orders a date-time: a null before
// every value, values as numbers (both zeros alike).
uint64_t OrderCode(bool present, TDateTime value) {
  if (!present) return 0;
  if (value == 0) value = 0.0;  // -0 orders as 0
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  constexpr uint64_t kSign = uint64_t{1} << 63;
  return (bits & kSign) != 0 ? ~bits : bits | kSign;
}

// What the list shows of an appointment in the row of each of its occurrences: the texts of
// StartTime .. MasterID, and its start time's place in the order.
struct TAppointment {
  // StartTime, Duration, Description, Notes, IsFromOutlook, MasterID: shared by the rows of
  // the appointment's occurrences.
  std::shared_ptr<std::vector<std::string>> texts;
  uint64_t start = 0;
};

// One occurrence as the statement gave it.
struct TOccurrence {
  const TAppointment* appointment = nullptr;
  TDateTime date = 0;
  bool has_date = false;
  std::string record_text;
};

// An occurrence's place in the report query's order: EventDate, then StartTime; equal ones in
// the statement's order (index), as the result's index keeps its rows' order.
struct TOccurrenceKey {
  uint64_t date = 0;
  uint64_t start = 0;
  uint32_t index = 0;

  bool operator<(const TOccurrenceKey& other) const {
    if (date != other.date) return date < other.date;
    if (start != other.start) return start < other.start;
    return index < other.index;
  }
};

// Puts keys whose indexes ascend into operator<'s order: a stable sort by date, then start,
// a byte at a time from the lowest byte of start up to the highest of date (a radix sort),
// keeps the indexes' order among equal dates and starts. A byte that is the same in every key
// (the high bytes of the days of a few years, the low ones of whole days) takes no pass. The
// list's tens of thousands of occurrences sort in a few passes over them rather than in a
// comparison sort's seventeen levels.
void SortOccurrenceKeys(std::vector<TOccurrenceKey>& keys) {
  constexpr int kPlaces = 16;  // start's eight bytes, then date's
  auto byte_at = [](const TOccurrenceKey& key, int place) {
    const uint64_t value = place < 8 ? key.start : key.date;
    return static_cast<uint8_t>(value >> (8 * (place % 8)));
  };
  std::vector<std::array<uint32_t, 256>> counts(kPlaces);
  for (std::array<uint32_t, 256>& count : counts) count.fill(0);
  for (const TOccurrenceKey& key : keys)
    for (int place = 0; place < kPlaces; ++place)
      ++counts[static_cast<size_t>(place)][byte_at(key, place)];
  std::vector<TOccurrenceKey> sorted(keys.size());
  for (int place = 0; place < kPlaces; ++place) {
    std::array<uint32_t, 256>& count = counts[static_cast<size_t>(place)];
    if (keys.empty() || count[byte_at(keys.front(), place)] == keys.size()) continue;
    uint32_t next = 0;
    for (uint32_t& slot : count) next += std::exchange(slot, next);
    for (const TOccurrenceKey& key : keys) sorted[count[byte_at(key, place)]++] = key;
    keys.swap(sorted);
  }
}

// The occurrences' statement when the report query is the calendar's as declared (its select
// list, its own order line and its columns); empty when it is not, as after a report run
// replaced its order line.
std::string OccurrenceStatement(TQvoQuery& query) {
  const TStringList& sql = query.SQL();
  if (sql.Count() != 2 || Trim(sql[1]) != kCalendarOrderBy) return {};
  const std::string& select = sql[0];
  const std::string head = kCalendarSelect;
  if (select.compare(0, head.size(), head) != 0) return {};
  const TFieldDefs& defs = query.FieldDefs();
  if (defs.Count() != static_cast<int>(kCalendarColumns.size())) return {};
  for (int i = 0; i < defs.Count(); ++i)
    if (defs[i].Name() != kCalendarColumns[static_cast<size_t>(i)]) return {};
  return kOccurrenceSelect + select.substr(head.size());
}

// A read-only statement of the data module's database for the current user.
void PrepareUserStatement(TQvoQuery& query, const std::string& sql) {
  query.SetDataBase(&dbMod->dbMain);
  query.SetSQL(sql);
  query.SetReadOnly(true);
  query.SetRequestLive(false);
  query.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
}

// The user's appointments by id.
std::unordered_map<int, TAppointment> UserAppointments() {
  std::unordered_map<int, TAppointment> appointments;
  TQvoQuery query;
  PrepareUserStatement(query, kAppointmentStatement);
  TTableUse use(query);
  TFields& fields = query.Fields();
  TField& id = fields[5];
  for (query.First(); !query.Eof(); query.Next()) {
    TAppointment& appointment = appointments[id.AsInteger()];
    appointment.texts = std::make_shared<std::vector<std::string>>();
    appointment.texts->reserve(6);
    for (int i = 0; i < 6; ++i) appointment.texts->push_back(FieldPlainText(fields[i]));
    const bool has_start = !fields[0].IsNull();
    appointment.start = OrderCode(has_start, has_start ? fields[0].AsDateTime() : 0);
  }
  return appointments;
}

// The calendar's rows through the two statements; false, with rows untouched, when the
// report query is not the declared one or an occurrence's appointment was not read (another
// program added it between the statements).
bool LoadCalendarRows(TQvoQuery& report_query, const TReportingFilter& filter,
                      std::vector<TReportingRow>& rows, std::vector<std::string>& columns,
                      std::vector<TFieldType>& types) {
  const std::string occurrences_sql = OccurrenceStatement(report_query);
  if (occurrences_sql.empty()) return false;
  const std::unordered_map<int, TAppointment> appointments = UserAppointments();
  std::vector<TOccurrence> occurrences;
  std::vector<TOccurrenceKey> order;
  TFieldType date_type = ftDateTime;
  {
    // The occurrences are walked as the statement finds them, without a result table: the
    // columns are the detail's date and the two IDs, each read as the table holds it.
    TQvoQuery query;
    PrepareUserStatement(query, occurrences_sql);
    bool complete = true;
    Variant date, master, record;
    const bool walked = query.WalkRows([&](const TSelectRow& row) {
      date_type = row.DataType(0);
      row.Value(1, master);
      const int master_id = master.IsNull() ? 0 : master.AsInteger();
      if (!MasterRecordPasses(filter, master_id)) return true;
      const auto appointment = appointments.find(master_id);
      if (appointment == appointments.end()) return complete = false;
      row.Value(0, date);
      row.Value(2, record);
      TOccurrence occurrence{&appointment->second, 0, !date.IsNull(),
                             record.IsNull() ? std::string() : std::to_string(record.AsInteger())};
      if (occurrence.has_date) occurrence.date = date.AsDateTime();
      order.push_back({OrderCode(occurrence.has_date, occurrence.date), appointment->second.start,
                       static_cast<uint32_t>(occurrences.size())});
      occurrences.push_back(std::move(occurrence));
      return true;
    });
    if (!walked || !complete) return false;
  }
  SortOccurrenceKeys(order);
  std::vector<TReportingRow> found(occurrences.size());
  // The rows of a day follow each other: its text is made once for them.
  std::string date_text;
  const TOccurrence* previous = nullptr;
  for (size_t i = 0; i < order.size(); ++i) {
    TOccurrence& o = occurrences[order[i].index];
    if (previous == nullptr || o.has_date != previous->has_date || o.date != previous->date)
      date_text = o.has_date ? DatePlainText(date_type, o.date) : std::string();
    previous = &o;
    TReportingRow& row = found[i];
    row.Own.reserve(2);
    row.Own.push_back(date_text);
    row.Own.push_back(std::move(o.record_text));
    row.Shared = o.appointment->texts;
    row.SharedAt = 1;
  }
  rows = std::move(found);
  columns.assign(kCalendarColumns.begin(), kCalendarColumns.end());
  types.clear();
  for (int i = 0; i < report_query.FieldDefs().Count(); ++i)
    types.push_back(report_query.FieldDefs()[i].DataType());
  return true;
}

}  // namespace

std::vector<TReportingRow> LoadReportingRows(const TReportingArea& Area,
                                            std::vector<std::string>& Columns,
                                            std::vector<TFieldType>& Types) {
  TQvoQuery& query = *Area.Query;
  query.Close();
  query.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
  std::vector<TReportingRow> rows;
  struct TCloser {
    TQvoQuery& query;
    bool category_query = false;
    ~TCloser() {
      query.Close();
      if (category_query) dbMod->qryGeneric.Close();
    }
  } closer{query};
  TReportingFilter filter;
  if (Area.ReadFilter && !Area.ReadFilter(filter)) filter = TReportingFilter{};
  if (filter.Filtered && !filter.Categories.empty()) {
    OpenCategoryFilterQuery(Area.Entity, filter.Categories);
    closer.category_query = true;
  }
  if (Area.Entity == etAppointment && LoadCalendarRows(query, filter, rows, Columns, Types))
    return rows;
  query.Open();
  Columns.clear();
  Types.clear();
  for (int i = 0; i < query.Fields().Count(); ++i) {
    Columns.push_back(query.Fields()[i].FieldName());
    Types.push_back(query.Fields()[i].DataType());
  }
  TFieldTexts texts;
  const int count = query.Fields().Count();
  for (query.First(); !query.Eof(); query.Next()) {
    if (!ReportingRecordPasses(Area.Entity, filter, query)) continue;
    TReportingRow row;
    row.Own.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) row.Own.push_back(texts.Text(query.Fields()[i]));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<TReportingRow> LoadReportingRows(const TReportingArea& Area,
                                            std::vector<std::string>& Columns) {
  std::vector<TFieldType> types;
  return LoadReportingRows(Area, Columns, types);
}

namespace {
enum TSortKind { kSortDateTime, kSortInteger, kSortNumber, kSortText };
}  // namespace

int ReportingSortKind(const std::string& Caption) {
  if (Contains(Caption, "Date") || Contains(Caption, "Time")) return kSortDateTime;
  for (const char* part : {"ID", "Priority", "Percent", "Duration", "DayNumber"})
    if (Contains(Caption, part)) return kSortInteger;
  if (Contains(Caption, "AgeYears") || Contains(Caption, "Amount")) return kSortNumber;
  return kSortText;
}

TReportingSortKey ReportingSortKeyOf(int Kind, const std::string& Text) {
  // The list keeps plain texts (FieldPlainText), the same under every locale.
  const TFormatSettings& plain = EnglishFormatSettings();
  TReportingSortKey key;
  switch (Kind) {
    case kSortDateTime: {
      TDateTime value = 0;
      key.Read = TryStrToDateTime(Text, value, plain);
      key.Value = value;
      break;
    }
    case kSortInteger:
      key.Value = IntegerOf(Text);
      break;
    case kSortNumber:
      TryStrToFloat(Text, key.Value, plain);  // 0 when it is no number
      break;
    default:
      key.Text = Utf8UpperCase(Text);
  }
  return key;
}

int CompareReportingKeys(int Kind, const TReportingSortKey& A, const TReportingSortKey& B) {
  switch (Kind) {
    case kSortDateTime:
      // A text that is no date-time compares equal to anything.
      return A.Read && B.Read ? Sign(A.Value - B.Value) : 0;
    case kSortInteger:
      return A.Value < B.Value ? -1 : (A.Value > B.Value ? 1 : 0);
    case kSortNumber:
      return Sign(A.Value - B.Value);
    default:
      // Letter case aside, in the order of the contact cards (an accented initial among the
      // names of its plain letter).
      return Sign(CompareFilingTexts(A.Text, B.Text));
  }
}

int CompareReportingTexts(const std::string& Caption, const std::string& A, const std::string& B) {
  const int kind = ReportingSortKind(Caption);
  return CompareReportingKeys(kind, ReportingSortKeyOf(kind, A), ReportingSortKeyOf(kind, B));
}

TReportingShow ReportingShowOf(TFieldType Type, const std::string& Caption) {
  switch (Type) {
    case ftBoolean: return TReportingShow::Boolean;
    case ftDate:
    case ftTime:
    case ftDateTime: return TReportingShow::DateTime;
    case ftFloat:
    case ftCurrency:
      if (Contains(Caption, "Amount")) return TReportingShow::Money;
      if (Contains(Caption, "AgeYears")) return TReportingShow::Years;
      return TReportingShow::Number;
    default: return TReportingShow::Text;
  }
}

std::string ReportingShownText(TReportingShow Show, const std::string& Text) {
  if (Text.empty()) return Text;
  const TFormatSettings& plain = EnglishFormatSettings();
  double number = 0;
  switch (Show) {
    case TReportingShow::Boolean: return std::string();
    case TReportingShow::DateTime: {
      TDateTime value = 0;
      if (!TryStrToDateTime(Text, value, plain)) return Text;
      // A text of a time alone stands for a date-time that holds no date.
      return DateFieldDisplayText(Text.find('-') == std::string::npos ? ftDateTime : ftDate, value);
    }
    case TReportingShow::Money:
      return TryStrToFloat(Text, number, plain) ? FormatMoney(number) : Text;
    case TReportingShow::Years:
      return TryStrToFloat(Text, number, plain) ? std::to_string(static_cast<long long>(std::trunc(number))) : Text;
    case TReportingShow::Number:
      return TryStrToFloat(Text, number, plain) ? FloatToStrF(number, TFloatFormat::ffGeneral, 15, 0) : Text;
    default: return Text;
  }
}

std::string ReportingColumnsSection(int Entity) {
  return "ReportingColumns" + std::to_string(Entity);
}

std::string ReportingSortOrderSection(int Entity) {
  return "ReportingSortOrder" + std::to_string(Entity);
}

bool ReadReportingSortOrder(const TIniFile& Ini, int Entity,
                            std::vector<TReportingSortField>& Fields, bool& Descending) {
  const std::string section = UserSectionName(ReportingSortOrderSection(Entity));
  Fields.clear();
  Descending = false;
  if (!Ini.SectionExists(section)) return false;
  TStringList keys;
  Ini.ReadSection(section, keys);
  for (int i = 0; i < keys.Count(); ++i) {
    const std::string key = keys[i];
    if (UpperCase(key) == "DESCENDING") continue;
    Fields.push_back({key, Ini.ReadString(section, key, "") == "1"});
  }
  Descending = Ini.ReadBool(section, "Descending", false);
  return true;
}

void WriteReportingSortOrder(TIniFile& Ini, int Entity,
                             const std::vector<TReportingSortField>& Fields, bool Descending) {
  const std::string section = UserSectionName(ReportingSortOrderSection(Entity));
  Ini.EraseSection(section);
  for (const TReportingSortField& field : Fields)
    Ini.WriteString(section, field.Name, field.Checked ? "1" : "0");
  Ini.WriteBool(section, "Descending", Descending);
}

std::vector<TReportingSortField> ReportingSortCandidates(const TReportingArea& Area) {
  TQvoQuery& query = *Area.Query;
  query.Close();
  query.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
  TTableUse use(query);
  std::vector<TReportingSortField> fields;
  for (int i = 0; i < query.Fields().Count(); ++i) {
    const TField& field = query.Fields()[i];
    if (field.IsBlob()) continue;  // memos and binary objects
    fields.push_back({field.FieldName(), false});
  }
  return fields;
}

std::string ReportingOrderBy(const TIniFile& Ini, int Entity, const std::vector<std::string>& Columns) {
  std::vector<TReportingSortField> fields;
  bool descending = false;
  if (!ReadReportingSortOrder(Ini, Entity, fields, descending)) return {};
  std::string list;
  for (const TReportingSortField& field : fields) {
    if (!field.Checked) continue;
    // "Name" or "Name ASC" / "Name DESC".
    const std::vector<std::string> words = Words(field.Name);
    if (words.empty() || words.size() > 2) continue;
    bool down = descending;
    if (words.size() == 2) {
      if (SameText(words[1], "DESC")) down = true;
      else if (SameText(words[1], "ASC")) down = false;
      else continue;
    }
    const auto column = std::find_if(Columns.begin(), Columns.end(),
                                      [&words](const std::string& c) { return SameText(c, words[0]); });
    if (column == Columns.end()) continue;
    if (!list.empty()) list += ", ";
    list += *column;
    if (down) list += " desc";
  }
  return list;
}

void SetReportOrderBy(TQvoQuery& Query, const std::string& OrderBy) {
  if (OrderBy.empty()) return;
  TStringList sql;
  sql.Assign(Query.SQL());
  if (sql.Count() == 0) return;
  sql.Put(sql.Count() - 1, Format("order by %s", OrderBy.c_str()));
  // Keep the parameter values: replacing the text rebuilds the parameters.
  TParams params;
  params.Assign(Query.Params());
  Query.SetSQL(sql.Text());
  Query.Params().AssignValues(params);
}

void TReportingFilterSnapshot::Take(TQvoTable& Table) {
  TTableUse use(Table);
  values_.clear();
  existed_ = use.Find("ResourceID", Variant(Globals.ResourceID));
  if (!existed_) return;
  for (int i = 0; i < Table.Fields().Count(); ++i) values_.push_back(Table.Fields()[i].Value());
}

void TReportingFilterSnapshot::Restore(TQvoTable& Table) const {
  TTableUse use(Table);
  const bool found = use.Find("ResourceID", Variant(Globals.ResourceID));
  if (!existed_) {
    if (found) Table.Delete();
    return;
  }
  if (!found) {
    Table.Append();
  } else {
    Table.Edit();
  }
  for (int i = 0; i < Table.Fields().Count() && i < static_cast<int>(values_.size()); ++i) {
    TField& field = Table.Fields()[i];
    // A new row takes its own key; an existing one keeps it.
    if (field.DataType() == ftAutoInc) continue;
    field.SetValue(values_[static_cast<size_t>(i)]);
  }
  Table.Post();
}

std::string FormatReportNumber(const std::string& Format, const std::string& Text,
                               const TFormatSettings& Settings) {
  double value = 0;
  if (!ReadReportNumber(Text, value, Settings)) return Text;
  std::string out;
  bool converted = false;
  for (size_t i = 0; i < Format.size(); ++i) {
    const char c = Format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 < Format.size() && Format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    if (converted) throw EConvertError("Format '" + Format + "' invalid or incompatible with argument");
    size_t j = i + 1;
    const bool left = j < Format.size() && Format[j] == '-';
    if (left) ++j;
    int width = 0, precision = -1;
    while (j < Format.size() && std::isdigit(static_cast<unsigned char>(Format[j])) && width < 1000)
      width = width * 10 + (Format[j++] - '0');
    if (j < Format.size() && Format[j] == '.') {
      precision = 0;
      ++j;
      while (j < Format.size() && std::isdigit(static_cast<unsigned char>(Format[j])) &&
             precision < 100)
        precision = precision * 10 + (Format[j++] - '0');
    }
    if (j >= Format.size())
      throw EConvertError("Format '" + Format + "' invalid or incompatible with argument");
    std::string piece;
    switch (std::tolower(static_cast<unsigned char>(Format[j]))) {
      case 'f': piece = FloatToStrF(value, TFloatFormat::ffFixed, 18, precision < 0 ? 2 : precision, Settings); break;
      case 'n': piece = FloatToStrF(value, TFloatFormat::ffNumber, 18, precision < 0 ? 2 : precision, Settings); break;
      case 'm': piece = FloatToStrF(value, TFloatFormat::ffCurrency, 18, precision < 0 ? Settings.CurrencyDecimals : precision, Settings); break;
      case 'e': piece = FloatToStrF(value, TFloatFormat::ffExponent, precision < 0 ? 15 : std::max(precision, 1), 3, Settings); break;
      case 'g': piece = FloatToStrF(value, TFloatFormat::ffGeneral, precision < 0 ? 15 : std::max(precision, 1), 3, Settings); break;
      default: throw EConvertError("Format '" + Format + "' invalid or incompatible with argument");
    }
    if (static_cast<int>(piece.size()) < width)
      piece = left ? piece + std::string(static_cast<size_t>(width) - piece.size(), ' ')
                   : std::string(static_cast<size_t>(width) - piece.size(), ' ') + piece;
    out += piece;
    converted = true;
    i = j;
  }
  if (!converted) throw EConvertError("Format '" + Format + "' invalid or incompatible with argument");
  return out;
}

void AddReportingFunctions(TVqUDFList& List, std::function<TDataSet*()> Query,
                           const TFormatSettings& Settings) {
  auto add = [&List](const char* name, int args, TVqUDFResultType kind, TVqUDFOnCalculate f) {
    TVqUDF* udf = List.Functions().Add();
    udf->SetName(name);
    udf->SetArgMaxCount(static_cast<uint16_t>(args));
    udf->SetArgMinCount(static_cast<uint16_t>(args));
    udf->SetResultType(kind);
    udf->OnCalculate = std::move(f);
  };
  add("Next", 0, udfrNil, [Query](TVqBaseReport*, TVqUDFArgs&, int, TVqUDFResult&) {
    TDataSet* query = Query();
    if (query != nullptr && !query->Eof()) query->Next();
  });
  add("UpperCase", 1, udfrTVqReportVariable,
      [](TVqBaseReport*, TVqUDFArgs& args, int, TVqUDFResult& result) {
        result.Variable->SetAsString(Utf8UpperCase(args[0]->AsString()));
      });
  add("LowerCase", 1, udfrTVqReportVariable,
      [](TVqBaseReport*, TVqUDFArgs& args, int, TVqUDFResult& result) {
        result.Variable->SetAsString(Utf8LowerCase(args[0]->AsString()));
      });
  add("Round", 1, udfrTVqReportVariable,
      [Settings](TVqBaseReport*, TVqUDFArgs& args, int, TVqUDFResult& result) {
        double value = 0;
        if (!ReadReportNumber(args[0]->AsString(), value, Settings))
          throw EConvertError("'" + args[0]->AsString() + "' is not a valid floating point value");
        result.Variable->SetAsString(Format("%.0f", std::nearbyint(value)));
      });
  add("FormatDateTime", 2, udfrTVqReportVariable,
      [Settings](TVqBaseReport*, TVqUDFArgs& args, int, TVqUDFResult& result) {
        TDateTime value = 0;
        if (!TryStrToDateTime(args[1]->AsString(), value, Settings))
          throw EConvertError("'" + args[1]->AsString() + "' is not a valid date and time");
        result.Variable->SetAsString(FormatDateTime(args[0]->AsString(), value, Settings));
      });
  add("FormatNumber", 2, udfrTVqReportVariable,
      [Settings](TVqBaseReport*, TVqUDFArgs& args, int, TVqUDFResult& result) {
        result.Variable->SetAsString(
            FormatReportNumber(args[0]->AsString(), args[1]->AsString(), Settings));
      });
}

void SetReportingVariables(TVqBaseReport& Report, TDateTime Now, const TFormatSettings& Settings) {
  Report.ClearVars();
  Report.AddVar("ShortDate", FormatDateTime(Settings.ShortDateFormat, Now, Settings));
  Report.AddVar("ShortTime", FormatDateTime(Settings.ShortTimeFormat, Now, Settings));
  Report.AddVar("LongDate", FormatDateTime(Settings.LongDateFormat, Now, Settings));
  Report.AddVar("LongTime", FormatDateTime(Settings.LongTimeFormat, Now, Settings));
}

void SkipUnselectedRecords(TVqScanInfo& ScanInfo, const std::set<int>& Selected) {
  TDataSet* data = ScanInfo.DataSet;
  if (data == nullptr) return;  // a scan on a condition only
  TField* id = data->FindField("RecordID");
  if (id == nullptr) return;
  while (!data->Eof() && Selected.count(IntegerOf(id->AsString())) == 0) data->Next();
}

TReportingReport::TReportingReport(const TFormatSettings& Settings)
    : rtfFunctions(std::make_unique<TVqUDFList>()), rtf1(std::make_unique<TVqRTF>()) {
  rtf1->SetOutFile("outfile.doc");
  rtf1->SetTrueValue("True");
  rtf1->SetFalseValue("False");
  rtf1->SetOptions(eoGraphicsBinary | eoDotAsColon);
  rtf1->SetDisableControls(true);
  rtf1->SetFormatSettings(Settings);
  rtf1->SetDataFolder(Globals.DataDir);
  if (DocumentOpener()) rtf1->SetDocumentOpener(DocumentOpener());
  AddReportingFunctions(*rtfFunctions, [this] { return query_; }, Settings);
  rtf1->SetUDFList(rtfFunctions.get());
  rtf1->OnScanRecord = [this](TVqScanInfo& info) { SkipUnselectedRecords(info, selected_); };
}

TReportingReport::~TReportingReport() { rtf1.reset(); }

void TReportingReport::Run(const TReportingArea& Area, const std::string& Template,
                           const std::set<int>& Selected, bool Open, TDateTime Now) {
  const std::string folder = ReportTemplateFolder(Area);
  rtf1->SetInFile(folder + Template + ".rtf");
  rtf1->SetOutFile(folder + Template + ".doc");
  SetReportingVariables(*rtf1, Now, rtf1->FormatSettings());
  TQvoQuery& query = *Area.Query;
  struct TCloser {
    TReportingReport& self;
    TQvoQuery& query;
    ~TCloser() {
      query.Close();
      self.query_ = nullptr;
      self.selected_.clear();
    }
  } closer{*this, query};
  const TIniFile ini(Globals.SettingsFile);
  if (ini.SectionExists(UserSectionName(ReportingSortOrderSection(Area.Entity)))) {
    std::vector<std::string> columns;
    for (const TReportingSortField& field : ReportingSortCandidates(Area)) columns.push_back(field.Name);
    SetReportOrderBy(query, ReportingOrderBy(ini, Area.Entity, columns));
  }
  query.Close();
  query.ParamByName("parm1").SetAsInteger(Globals.ResourceID);
  query.Open();
  query_ = &query;
  selected_ = Selected;
  constexpr int kShowNormal = 1;
  if (Open)
    rtf1->ExecuteOpen({&query}, kShowNormal);
  else
    rtf1->Execute({&query});
}

void SetReportingDocumentOpener(std::function<bool(const std::string& FileName)> Opener) {
  DocumentOpener() = std::move(Opener);
}
