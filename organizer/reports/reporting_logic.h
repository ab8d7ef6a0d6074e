// The reporting window's logic, without a window: the six report areas (their template
// folder, filter table, report query and filter), the template list of an area folder, the
// record list through the area's filter, the list's column comparison, the report's sort
// order kept per user, the filter row the window puts back when it closes, the window's
// template functions and variables, and the run of a template over the selected records.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/date_time.h"
#include "platform/db/field_type.h"
#include "platform/db/variant.h"

class TDataSet;
class TIniFile;
class TQvoQuery;
class TQvoTable;
class TVqBaseReport;
class TVqRTF;
class TVqUDFList;
struct TVqScanInfo;

// An area's filter criteria as the reporting applies them; each area fills what it has.
struct TReportingFilter {
  bool Filtered = false;
  std::string Categories;  // category ids "3,12"; empty: no category condition
  // Tasks: DueDate in FromDate..ToDate; Priority (0 any); PercentComplete against Percent
  // by PercentType (0 at least, 1 at most, 2 equal). Expenses: ExpenseDate in the range.
  TDateTime FromDate = 0;
  TDateTime ToDate = 0;
  int Priority = 0;
  int PercentType = 0;
  int Percent = 0;
  // Contacts.
  bool BusinessOnly = false;
  bool PrivateOnly = false;
  // Planner: EventTypeID (0 any).
  int EventType = 0;
  // Expenses: Amount against Amount by AmountType (0 at least, 1 at most, 2 equal).
  int AmountType = 0;
  double Amount = 0;
};

// Reads the user's filter of an area into Filter; false (Filter not filtered) without a row.
using TReportingFilterReader = std::function<bool(TReportingFilter& Filter)>;

// One report area (entity 1 calendar .. 6 expenses).
struct TReportingArea {
  int Entity = 0;
  std::string Name;        // its template folder under the reports folder
  std::string QueryName;   // the report query, the templates' alias
  TQvoTable* FilterTable;  // of the data module
  TQvoQuery* Query;        // of the data module
  TReportingFilterReader ReadFilter;  // empty: the area has no filter yet
};

// The filter reader of an area (reporting_areas.cpp); empty for an area without one.
TReportingFilterReader AreaFilterReader(int Entity);

// The area of an entity of the data module dbMod; raises EAssertionFailed outside 1..6.
TReportingArea ReportingArea(int Entity);

// The template folder of an area: the reports folder, the area's name and a separator.
std::string ReportTemplateFolder(const TReportingArea& Area);
// The names of the "*.rtf" files of Folder without their extension, sorted; none when the
// folder does not exist.
std::vector<std::string> ListReportTemplates(const std::string& Folder);
// What the window says in place of the template list when Folder holds no template:
// "No report templates in <folder>. Make one with Vellumor."
std::string NoReportTemplatesText(const std::string& Folder);

// True when the record (the current row of the area's report query) passes the filter; the
// category query (OpenCategoryFilterQuery) is open when the filter has categories.
bool ReportingRecordPasses(int Entity, const TReportingFilter& Filter, TDataSet& Record);

// One row of the record list: the plain texts of the query's fields in field order (the same
// under every locale, FieldPlainText), which the list sorts by and shows as ReportingShownText
// makes them. The rows of one record's occurrences (a
// repeating appointment's days) share the record's own texts rather than each holding a copy:
// a row's texts are Own, with the shared ones (if any) put in before Own[SharedAt].
struct TReportingRow {
  std::vector<std::string> Own;
  std::shared_ptr<const std::vector<std::string>> Shared;
  size_t SharedAt = 0;

  size_t Count() const { return Own.size() + (Shared ? Shared->size() : 0); }
  // The text of Column; REQUIRES: Column < Count().
  const std::string& Text(size_t Column) const;
  // The last column read as an integer; -1 when it is none.
  int RecordID() const;
};
// The record list of an area: opens the report query for the user, reads the filter and
// returns one row per record that passes it; Columns gets the query's field names and Types
// their data types. The query and the category query are closed afterwards.
std::vector<TReportingRow> LoadReportingRows(const TReportingArea& Area,
                                            std::vector<std::string>& Columns,
                                            std::vector<TFieldType>& Types);
std::vector<TReportingRow> LoadReportingRows(const TReportingArea& Area,
                                            std::vector<std::string>& Columns);

// The list's comparison of two texts of the column captioned Caption (<0, 0, >0): date-times
// for "Date" or "Time", integers for "ID", "Priority", "Percent", "Duration", "DayNumber",
// numbers for "AgeYears", "Amount", else texts ignoring case in the order of the contact cards
// (CompareFilingTexts: "Émile" among the E texts); tested in that order. The texts are plain
// texts (FieldPlainText).
int CompareReportingTexts(const std::string& Caption, const std::string& A, const std::string& B);

// A text of a column read once as CompareReportingTexts reads it, so that a sort of many rows
// does not read every text again at each comparison: CompareReportingKeys of the keys of two
// texts (made with the kind of the column's caption) gives what CompareReportingTexts gives.
struct TReportingSortKey {
  bool Read = true;    // a date-time that could be read
  double Value = 0;    // date-time, integer or number
  std::string Text;    // texts compared ignoring case
};
int ReportingSortKind(const std::string& Caption);
TReportingSortKey ReportingSortKeyOf(int Kind, const std::string& Text);
int CompareReportingKeys(int Kind, const TReportingSortKey& A, const TReportingSortKey& B);

// How the list shows a column's values, as the areas show them: dates and times in the user's
// short forms, money (an "Amount") in the currency form, an age ("AgeYears") in whole years,
// other numbers in the locale's form, booleans as a tick, texts as they are.
enum class TReportingShow { Text, DateTime, Money, Years, Number, Boolean };
TReportingShow ReportingShowOf(TFieldType Type, const std::string& Caption);
// The text shown for a plain text of a column shown as Show: empty for a boolean (the list
// ticks it instead) and for an empty text; a text that is not what Show expects as it is.
std::string ReportingShownText(TReportingShow Show, const std::string& Text);

// The section names of the user's settings of an area (before UserSectionName).
std::string ReportingColumnsSection(int Entity);    // "ReportingColumns%d"
std::string ReportingSortOrderSection(int Entity);  // "ReportingSortOrder%d"

// One field of the report's sort order.
struct TReportingSortField {
  std::string Name;
  bool Checked = false;
};
// The sort order the user set for an area: false when the section does not exist.
bool ReadReportingSortOrder(const TIniFile& Ini, int Entity,
                            std::vector<TReportingSortField>& Fields, bool& Descending);
// Replaces the section by Fields in their order and Descending.
void WriteReportingSortOrder(TIniFile& Ini, int Entity,
                             const std::vector<TReportingSortField>& Fields, bool Descending);
// The fields a new sort order offers: every field of the report query but memos and blobs.
std::vector<TReportingSortField> ReportingSortCandidates(const TReportingArea& Area);
// The order-by list of a run: the checked fields joined by ", ", each with " desc" when
// Descending; empty without a section or a checked field. A key counts only when it is one of
// Columns (the report query's result columns, letter case aside), optionally followed by ASC
// or DESC, which then gives its direction; any other key is left out, so nothing but column
// names reaches the query.
std::string ReportingOrderBy(const TIniFile& Ini, int Entity, const std::vector<std::string>& Columns);
// Replaces the query's last SQL line by "order by " + OrderBy; nothing for an empty list.
void SetReportOrderBy(TQvoQuery& Query, const std::string& OrderBy);

// The user's filter row of an area table as the window found it, put back when it closes.
class TReportingFilterSnapshot {
 public:
  // Remembers whether the user has a row and its values.
  void Take(TQvoTable& Table);
  // Writes the remembered values back, or deletes the row made meanwhile when there was none.
  void Restore(TQvoTable& Table) const;
  bool Existed() const { return existed_; }

 private:
  bool existed_ = false;
  std::vector<Variant> values_;  // one per field, in field order
};

// Adds the window's template functions to List, in order: Next (moves Query on unless at its
// end), UpperCase, LowerCase, Round, FormatDateTime, FormatNumber. Texts of dates are read
// with Settings.
void AddReportingFunctions(TVqUDFList& List, std::function<TDataSet*()> Query,
                           const TFormatSettings& Settings);
// FormatNumber's result: Format applied to Text read as a number (in the locale's form or with
// "."), Text when it is none.
// Format holds literal text ("%%" a percent sign) and one conversion
// "%[-][width][.precision]" with f, e, g, n (thousands) or m (money); raises EConvertError
// for any other format.
std::string FormatReportNumber(const std::string& Format, const std::string& Text,
                               const TFormatSettings& Settings);
// Clears the report's variables and adds ShortDate, ShortTime, LongDate and LongTime of Now.
void SetReportingVariables(TVqBaseReport& Report, TDateTime Now, const TFormatSettings& Settings);
// The scan handler: moves the scanned dataset on while its RecordID is not in Selected.
void SkipUnselectedRecords(TVqScanInfo& ScanInfo, const std::set<int>& Selected);

// The window's report: rtf1 set up as the window uses it ("True"/"False", pictures binary,
// "." read as ":" in field names, controls disabled) with rtfFunctions, the locale's formats
// and the program's document opener (tests install their own on rtf1).
class TReportingReport {
 public:
  explicit TReportingReport(const TFormatSettings& Settings);
  ~TReportingReport();
  TReportingReport(const TReportingReport&) = delete;
  TReportingReport& operator=(const TReportingReport&) = delete;

  // Runs Template (a name of the area's folder) over the area's report query for the selected
  // record ids: the document goes to the folder as Template + ".doc" and, with Open, to the
  // document opener. The query is reopened for the user in the user's report sort order and
  // closed afterwards. Raises what the engine raises (rtf1.ErrorMessage() says it too).
  void Run(const TReportingArea& Area, const std::string& Template, const std::set<int>& Selected,
           bool Open, TDateTime Now);

  std::unique_ptr<TVqUDFList> rtfFunctions;  // declared first: rtf1 refers to it
  std::unique_ptr<TVqRTF> rtf1;

 private:
  TDataSet* query_ = nullptr;  // the query of the current run, for Next; not owned
  std::set<int> selected_;     // the record ids of the current run
};

// The opener the program gives every report: the desktop's default application.
void SetReportingDocumentOpener(std::function<bool(const std::string& FileName)> Opener);
