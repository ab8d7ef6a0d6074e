// Reports over the organizer's own data: templates as a word processor saves them, merged over
// the data module's report queries on an organizer database, and the documents read back the
// way a word processor shows them. Set KESTRUM_REPORT_SAMPLES to a folder to keep the last
// document of each test there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "organizer/reports/merge_test_util.h"
#include "organizer/reports/rtf_reader_test_util.h"
#include "organizer/shell/core/data_module_test_support.h"

namespace {

using shell_test::AddRow;
using shell_test::Day;

// Owns the sample rows and is the default parameter of the report queries, so rows a test adds
// must carry it as ResourceID to be printed.
constexpr int kUser = 7;

// The header a word processor writes before the body: fonts, colours, styles, information.
const char kHeader[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang2057"
    "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}{\\f1\\fswiss\\fprq2\\fcharset0 "
    "Arial;}}\r\n"
    "{\\colortbl ;\\red0\\green0\\blue128;\\red192\\green0\\blue0;}\r\n"
    "{\\stylesheet{\\s0\\f0\\fs24 Normal;}{\\s1\\sb240\\sa60\\keepn\\b\\f1\\fs32 heading 1;}}\r\n"
    "{\\info{\\author Ada}{\\creatim\\yr2031\\mo3\\dy1\\hr9\\min0}}\r\n"
    "\\viewkind4\\uc1\\pard\\plain\\f0\\fs24 ";

// Fixture for the report tests: it holds a database with sample rows, a report that writes into
// the database's folder and the last document as raw RTF. A test adds its rows, opens a query with
// Open, merges a template body over it with Run and compares the text that comes back. Rows have
// to be added before Open, and the report keeps its handlers between runs.
class OrganizerReport : public ::testing::Test {
 protected:
  OrganizerReport() {
    shell_test::AddSampleRows(db_.module, kUser);
    report_.AddVar("Who", "Ada");
    report_.SetOutFile(db_.folder.File("report.doc"));
  }

  // Opens a report query of the data module for the user.
  TQvoQuery& Open(TQvoQuery& query, int user = kUser) {
    // Closing first makes the query run again with the new parameter, so rows added since the last
    // opening are seen. The query itself is returned, which lets a caller write &Open(...) in the
    // dataset list.
    query.Close();
    query.Params().ParamByName("parm1").SetAsInteger(user);
    query.Open();
    return query;
  }
  // Runs the template kHeader + Tags(body) + "}" over datasets into OutFile and reads it.
  TRtfReading Run(const std::string& body, const std::vector<TDataSet*>& datasets) {
    // kHeader leaves the document's outer group open, hence the closing brace added here; a body
    // must balance its own braces.
    report_.SetTemplate(kHeader + Tags(body) + "}");
    report_.Execute(datasets);
    // Kept in a member because the reading holds only text and counts, while some tests look for
    // exact RTF in the document.
    document_ = FileText(report_.OutFile());
    if (const char* folder = std::getenv("KESTRUM_REPORT_SAMPLES")) {
      const std::string name =
          ::testing::UnitTest::GetInstance()->current_test_info()->name() + std::string(".rtf");
      // Binary mode keeps the bytes as the report wrote them. Each run overwrites the file named
      // after the test, and a folder that cannot be written to is passed over without failing the
      // test.
      std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << document_;
    }
    return ReadRtf(document_);
  }

  // Declared before the report, so it is constructed first and destroyed last; the report's output
  // file lies in its folder.
  shell_test::TOrganizerDatabase db_{kUser};
  TMergeReport report_;
  std::string document_;
};

}  // namespace

TEST_F(OrganizerReport, CalendarReportFromAWordProcessorTemplate) {
  // The braces and accented letter in Description and the tab in Notes have to be escaped on their
  // way into RTF. Braces written as they are would open a group and vanish from the text.
  // FromOutlook is what later prints the asterisk.
  AddRow(db_.module.tblEventMaster, {{"ResourceID", Variant(kUser)},
                                     {"EventDate", Day(2026, 3, 5)},
                                     {"StartTime", Variant::FromDateTime(EncodeTime(14, 30, 0, 0))},
                                     {"Duration", Variant(90)},
                                     {"Description", Variant("Caf\xC3\xA9 {board}")},
                                     {"Notes", Variant("Room 2\tupstairs")},
                                     {"IconIndex", Variant(-1)},
                                     {"FromOutlook", Variant(true)},
                                     {"Repeating", Variant(false)}});
  // An event is printed on the dates of its detail rows. 2 refers to the event just added; 1 is
  // the sample's Dentist.
  AddRow(db_.module.tblEventDetail, {{"EventMasterID", Variant(2)}, {"EventDate", Day(2026, 3, 5)}});
  TQvoQuery& ca = Open(db_.module.CA);
  // The tags as a word processor keeps them: a heading, a table whose rows repeat after
  // SCANENTRY, a tag whose middle was made bold, commands alone in their paragraphs.
  const std::string row =
      "\\trowd\\trgaph70\\cellx1800\\cellx2800\\cellx6000\\cellx9000\\pard\\intbl ";
  // What stands between SCAN and SCANENTRY is printed once, here the heading row, and what follows
  // up to ENDSCAN is repeated for each record. The tag for Description is broken by a bold group
  // and must still be read as one name. CTS prints nothing in its cell but counts into Count,
  // which the last paragraph shows as 3.
  const TRtfReading read = Run(
      "{\\pard\\s1\\sb240\\sa60\\keepn\\b\\f1\\fs32 Appointments of #Who#\\par}"
      "#SCAN(CA)#\\par " + row +
      "\\b Date\\cell Time\\cell What\\cell Notes\\b0\\cell\\row "
      "#SCANENTRY#\\par " + row +
      "#CA:EventDate#\\cell #FDTM(CA:StartTime,'hh:nn')#\\cell "
      "#CA:{\\b Desc}ription# (#CA:Duration# min)#IF(CA:IsFromOutlook)# *#ENDIF#\\cell "
      "#CA:Notes##CTS(CA:Description,Count)#\\cell\\row "
      "#ENDSCAN#\\pard\\par "
      "#Count# entries; * from another program.\\par ",
      {&ca});
  // Checked before the text, because a document the reader refuses gives no text worth comparing.
  EXPECT_EQ(read.Error, "");
  EXPECT_EQ(read.Text,
            "Appointments of Ada\n"
            "Date|Time|What|Notes|\n"
            "02/03/2026|09:00|Dentist (30 min)|Bring the card|\n"
            "05/03/2026|14:30|Caf\xC3\xA9 {board} (90 min) *|Room 2\tupstairs|\n"
            "09/03/2026|09:00|Dentist (30 min)|Bring the card|\n"
            "3 entries; * from another program.\n");
  // The template's tables come back, their fonts naming the Windows-1252 code page the values
  // are written in, and the information group with the engine's comment.
  EXPECT_EQ(read.Fonts, 2);
  // The empty entry that opens the colour table counts too: one default and two colours make 3.
  EXPECT_EQ(read.Colors, 3);
  EXPECT_NE(document_.find("{\\f1\\fswiss\\fprq2\\fcharset0 Arial;}"), std::string::npos);
  EXPECT_NE(document_.find("{\\info{\\author Ada}{\\creatim\\yr2031\\mo3\\dy1\\hr9\\min0}"
                           "{\\comment Written by the Kestrum report engine}}"),
            std::string::npos);
}

TEST_F(OrganizerReport, ContactsWithLinksAndNotesInRichText) {
  // Web1 holds an address and a caption with a bar between them, Email1 an address alone. Notes is
  // a whole RTF document with its own font and colour tables, both of which have to be merged into
  // the report's.
  AddRow(db_.module.tblContacts,
         {{"ResourceID", Variant(kUser)},
          {"FirstName", Variant("Ben")},
          {"LastName", Variant("Ode")},
          {"Email1", Variant("ben@ode.example")},
          {"Web1", Variant("https://ode.example/|Ode's page")},
          {"Notes", Variant("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}"
                            "{\\colortbl;\\red0\\green128\\blue0;}\\f0\\cf1 Met at the {\\b fair}"
                            "\\par Likes tea\\par}")},
          {"Business", Variant(true)},
          {"FromOutlook", Variant(false)}});
  TQvoQuery& co = Open(db_.module.CO);
  const std::string row = "\\trowd\\cellx3000\\cellx6000\\cellx9000 \\pard\\intbl ";
  // Two scans run over the same query, so the second has to begin at the first record again. In it
  // the IF picks the link for a business contact and the word private for the others.
  const TRtfReading read = Run(
      row + "\\b Name\\cell Mail\\cell Notes\\b0\\cell\\row "
      "#SCAN(CO)#" + row +
      "#CO:FirstName# #CO:LastName#\\cell #FLNK(CO:Email1)#\\cell #FRTF(CO:Notes)#\\cell\\row "
      "#ENDSCAN#\\pard\\par "
      "#SCAN(CO)##CO:LastName#: #IF(CO:IsBusiness)##FLNK(CO:Web1)##ELSE#private#ENDIF#\\par "
      "#ENDSCAN#\\pard\\par "
      "End\\par ",
      {&co});
  EXPECT_EQ(read.Error, "");
  // Empty fields still leave their cells, as in Ada's row. A link shows its caption, or the
  // address when there is none. The paragraph mark that ends the notes does not add an empty line
  // to the cell.
  EXPECT_EQ(read.Text,
            "Name|Mail|Notes|\n"
            "Ada Byron|||\n"
            "Ben Ode|ben@ode.example|Met at the fair\nLikes tea|\n"
            "Byron: private\n"
            "Ode: Ode's page\n"
            "End\n");
  // The notes' font and colour joined the document's tables, and the notes refer to them by
  // their new numbers.
  EXPECT_EQ(read.Fonts, 3);
  EXPECT_EQ(read.Colors, 4);
  EXPECT_NE(document_.find("{\\f2\\fmodern Courier New;}"), std::string::npos);
  // The template has fonts 0 and 1 and colours 0 to 2, so the notes' font 0 becomes 2 and their
  // colour 1 becomes 3. Left as they were, the numbers would pick the template's Times New Roman
  // and its dark blue.
  EXPECT_NE(document_.find("{\\f2\\cf3 Met at the {\\b fair}"), std::string::npos);
  // The address goes into the field's instruction, which the reader does not show, so it is looked
  // for in the raw document.
  EXPECT_NE(document_.find("HYPERLINK \"https://ode.example/\""), std::string::npos);
}

TEST_F(OrganizerReport, ExpensesOnePagePerOccurrenceWithTotals) {
  TQvoQuery& ex = Open(db_.module.EX);
  // The page option puts a page break between occurrences but none after the last. SUM and CTS
  // print nothing where they stand; they add up Total and Refs, which are printed after the scan:
  // 500 + 500 gives $1,000.00 in 2 payments.
  const TRtfReading read = Run(
      "#SCAN(EX),page#\\pard\\b #FDTM(EX:ExpenseDate,'mmmm yyyy')#\\b0\\par "
      "#EX:Description# to #EX:Vendor#: #FCUR(EX:Amount)#"
      "#SUM(EX:Amount,Total,NORESET)##CTS(EX:Reference,Refs,NORESET)#\\par "
      "#ENDSCAN#\\pard Total #FCUR(Total)# in #Refs# payments\\par ",
      {&ex});
  EXPECT_EQ(read.Error, "");
  EXPECT_EQ(read.Text,
            "March 2026\nRent to Landlord: $500.00\n\f"
            "April 2026\nRent to Landlord: $500.00\n"
            "Total $1,000.00 in 2 payments\n");
}

TEST_F(OrganizerReport, OnlyTheChosenRowsArePrinted) {
  AddRow(db_.module.tblTasks, {{"ResourceID", Variant(kUser)}, {"Description", Variant("Car")},
                               {"StartDate", Day(2026, 3, 3)}, {"DueDate", Day(2026, 3, 30)},
                               {"Priority", Variant(3)}, {"PercentComplete", Variant(0)},
                               {"FromOutlook", Variant(false)}});
  TQvoQuery& ta = Open(db_.module.TA);
  const std::string body =
      "#SCAN(TA)##TA:Description# due #TA:DueDate#, #TA:PercentComplete#%\\par #ENDSCAN#";
  EXPECT_EQ(Run(body, {&ta}).Text,
            "Car due 30/03/2026, 0%\nTaxes due 20/03/2026, 100%\nGarden due 10/03/2026, 50%\n");
  // The rows a user chose, as the reporting window keeps them: every other row is skipped.
  report_.OnScanRecord = [](TVqScanInfo& scan) {
    // Runs before a record is printed and moves the dataset on to the next one wanted. A loop, not
    // a single test, so that neighbouring unwanted rows are all passed over, with Eof checked
    // first in case they are the last ones. Here it steps from Taxes to Garden.
    while (!scan.DataSet->Eof() && scan.DataSet->FieldByName("Description").AsString() == "Taxes")
      scan.DataSet->Next();
  };
  EXPECT_EQ(Run(body, {&ta}).Text, "Car due 30/03/2026, 0%\nGarden due 10/03/2026, 50%\n");
  // Handlers stay on the report from run to run; without this the bookmark run would be filtered
  // as well.
  report_.OnScanRecord = nullptr;
  // Bookmarks of the query's rows, walked in their order.
  std::vector<TBookmark> chosen;
  // The last row is taken before the first, so a scan that follows the list gives another order
  // than the query's own, and Taxes is left out.
  ta.Last();
  chosen.push_back(ta.GetBookmark());
  ta.First();
  chosen.push_back(ta.GetBookmark());
  report_.OnScanBefore = [&](TVqScanInfo& scan) {
    // Set before the scan starts, this makes it walk the given bookmarks instead of the whole
    // dataset.
    scan.UseBookmarks = true;
    scan.Bookmarks = chosen;
  };
  EXPECT_EQ(Run(body, {&ta}).Text, "Garden due 10/03/2026, 50%\nCar due 30/03/2026, 0%\n");
}

TEST_F(OrganizerReport, AnAreaWithoutRowsSaysSo) {
  const std::string body =
      "Calendar\\par "
      "#SCAN(CA),noeof#{\\b #CA:Description#}\\par #CTS(CA:Description,Count,NORESET)#"
      "#ENDSCAN#"
      "#IF(Reserved_EQN(Count,0))#No appointments.\\par #ENDIF#";
  // User 99 owns no appointments, so no record is printed and CTS never counts one, yet the
  // comparison of Count with 0 after the scan holds and brings out the message.
  EXPECT_EQ(Run(body, {&Open(db_.module.CA, 99)}).Text, "Calendar\nNo appointments.\n");
  // Count must not carry over, since NORESET is given. This also drops Who, which the body does
  // not use.
  report_.ClearVars();
  // Two records make Count 2, so the message stays out.
  EXPECT_EQ(Run(body, {&Open(db_.module.CA)}).Text, "Calendar\nDentist\nDentist\n");
}

TEST_F(OrganizerReport, ARunAfterTheDataChangedShowsTheNewRows) {
  TQvoQuery& ca = Open(db_.module.CA);
  const std::string body = "#SCAN(CA)##CA:EventDate# #CA:Description#\\par #ENDSCAN#";
  EXPECT_EQ(Run(body, {&ca}).Text, "02/03/2026 Dentist\n09/03/2026 Dentist\n");
  // Adds a third date to the sample's event; its master row stays as it was.
  AddRow(db_.module.tblEventDetail, {{"EventMasterID", Variant(1)}, {"EventDate", Day(2026, 3, 16)}});
  // Opening the query again is what brings in the new row; the template text is unchanged.
  EXPECT_EQ(Run(body, {&Open(db_.module.CA)}).Text,
            "02/03/2026 Dentist\n09/03/2026 Dentist\n16/03/2026 Dentist\n");
}

// A template a word processor saved: every paragraph in its own group, each command alone in
// its paragraph, the styles and page settings of the program that wrote it.
constexpr char kSavedTemplate[] = R"rtf({\rtf1\ansi\deff3\adeflang1025
{\fonttbl{\f0\froman\fprq2\fcharset0 Times New Roman;}{\f1\froman\fprq2\fcharset2 Symbol;}{\f2\fswiss\fprq2\fcharset0 Arial;}{\f3\froman\fprq2\fcharset0 Liberation Serif{\*\falt Times New Roman};}{\f4\fswiss\fprq2\fcharset0 Liberation Sans{\*\falt Arial};}{\f5\fnil\fprq2\fcharset0 Liberation Sans Unicode MS;}}
{\colortbl;\red0\green0\blue0;\red0\green0\blue255;\red0\green255\blue255;\red0\green255\blue0;\red255\green0\blue255;\red255\green0\blue0;\red255\green255\blue0;\red255\green255\blue255;\red0\green0\blue128;\red0\green128\blue128;\red0\green128\blue0;\red128\green0\blue128;\red128\green0\blue0;\red128\green128\blue0;\red128\green128\blue128;\red192\green192\blue192;\red153\green204\blue255;}
{\stylesheet{\s0\snext0\rtlch\af6\afs24\alang1081 \ltrch\lang1033\langfe2052\hich\af3\loch\nowidctlpar\hyphpar0\ltrpar\cf0\f3\fs24\lang1033\dbch\af6\langfe2052 Normal;}
{\s1\sbasedon28\snext27\rtlch\afs44\ab \ltrch\hich\af5\loch\sb240\sa283\keepn\f5\fs48\b Heading 1;}
{\*\cs15\snext15 Endnote Characters;}
{\*\cs16\snext16 Footnote Characters;}
{\*\cs17\snext17\loch\cf9\ul\ulc0 Internet Link;}
{\s18\sbasedon0\snext27\loch\sb0\sa283\brdrt\brdrnone\brdrl\brdrnone\brdrb\brdrdb\brdrw7\brdrcf15\brsp0\brdrr\brdrnone\fs12 Horizontal Line;}
{\s19\sbasedon0\snext19\loch\i Sender;}
{\s20\sbasedon27\snext20\loch\sb0\sa283 Table Contents;}
{\s21\sbasedon0\snext21\loch\tqc\tx4818\tqr\tx9637\noline Footer;}
{\s22\sbasedon0\snext22\loch\tqc\tx4818\tqr\tx9637\noline Header;}
{\s23\sbasedon0\snext23\loch\tqc\tx4819\tqr\tx9638\noline Header and Footer;}
{\s24\sbasedon0\snext24\loch\noline Index;}
{\s25\sbasedon0\snext25\rtlch\afs24\ai \ltrch\loch\sb120\sa120\noline\fs24\i Caption;}
{\s26\sbasedon27\snext26\loch\sb0\sa283 List;}
{\s27\sbasedon0\snext27\loch\sb0\sa283 Text Body;}
{\s28\sbasedon0\snext27\rtlch\afs28 \ltrch\hich\af4\loch\sb240\sa283\keepn\f4\fs28 Heading;}
}{\info{\creatim\yr0\mo0\dy0\hr0\min0}{\revtim\yr0\mo0\dy0\hr0\min0}{\printim\yr0\mo0\dy0\hr0\min0}}{\*\userprops}
\hyphauto1\viewscale100
{\*\pgdsctbl
{\pgdsc0\pgdscuse451\pgwsxn11906\pghsxn16838\marglsxn1134\margrsxn1134\margtsxn1134\margbsxn1134\pgdscnxt0 Default Page Style;}
{\pgdsc1\pgdscuse451\pgndec\pgwsxn11906\pghsxn16838\marglsxn1134\margrsxn1134\margtsxn1134\margbsxn1134\pgdscnxt1 Endnote;}
{\pgdsc2\pgdscuse451\pgndec\pgwsxn11906\pghsxn16838\marglsxn1134\margrsxn567\margtsxn567\margbsxn567\pgdscnxt2 HTML;}}
\formshade{\*\pgdscno2}\paperh16838\paperw11906\margl1134\margr567\margt567\margb567\sectd\sbknone\pgndec\sftnnar\saftnnrlc\sectunlocked1\pgwsxn11906\pghsxn16838\marglsxn1134\margrsxn567\margtsxn567\margbsxn567\ftnbj\ftnstart1\ftnrstcont\ftnnar\aenddoc\aftnrstcont\aftnstart1\aftnnrlc
{\*\ftnsep\chftnsep}\pgndec\pard\plain \s1\rtlch\afs44\ab \ltrch\hich\af5\loch\sb240\sa283\keepn\f5\fs48\b\ql\sb240\sa283\ltrpar{\loch
Appointments}
\par \pard\plain \s27\loch\sb0\sa283\ql\sb0\sa283\ltrpar{\loch
\\SCAN(CA)\\}
\par \pard\plain \s27\loch\sb0\sa283\ql\sb0\sa283\ltrpar{\loch\b\loch
\\CA:EventDate\\}{\loch
 \\FDTM(CA:StartTime,'hh:nn')\\ \\CA:Description\\ \u8212\'97 }{\loch\i\loch
\\CA:Notes\\}
\par \pard\plain \s27\loch\sb0\sa283\ql\sb0\sa283\ltrpar{\loch
\\ENDSCAN\\}
\par \pard\plain \s27\loch\sb0\sa283\ql\sb0\sa283\ltrpar{\loch
Caf\u233\'e9 closes at 5.}
\par })rtf";

TEST_F(OrganizerReport, ATemplateAWordProcessorSaved) {
  // Given to the report directly and not through Run, because it is a complete document with its
  // own header and closing brace. Its tags are marked by escaped backslashes instead of the # used
  // above.
  report_.SetTemplate(kSavedTemplate);
  report_.Execute({&Open(db_.module.CA)});
  const TRtfReading read = ReadRtf(FileText(report_.OutFile()));
  EXPECT_EQ(read.Error, "");
  EXPECT_EQ(read.Text,
            "Appointments\n"
            "02/03/2026 09:00 Dentist \xE2\x80\x94 Bring the card\n"
            "09/03/2026 09:00 Dentist \xE2\x80\x94 Bring the card\n"
            "Caf\xC3\xA9 closes at 5.\n");
}

// The reader the tests above rely on.
TEST(RtfReader, ShowsTheTextAndRefusesBrokenDocuments) {
  // Cells read as bars, rows and paragraphs as line ends, pages as form feeds. Font tables,
  // starred groups and field instructions stay hidden. The two bytes after \bin2 are raw data
  // although they look like braces. Byte positions count from zero, so the extra brace in the
  // fourth case is at 9, and an escaped brace closes no group.
  const struct {
    const char* rtf;
    const char* text;
    const char* error;
  } cases[] = {
      {"{\\rtf1{\\fonttbl{\\f0 A;}}{\\*\\generator x;}\\b bold\\b0 \\'e9\\u937?\\par "
       "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt link}}\\tab\\{\\}\\\\}",
       "bold\xC3\xA9\xCE\xA9\nlink\t{}\\", ""},
      {"{\\rtf1\\trowd\\cellx10 a\\cell b\\cell\\row\\page c{\\pict\\bin2 }{}}", "a|b|\n\fc", ""},
      {"{\\rtf1 a}}", "a", "bytes after the document's closing brace at byte 9"},
      {"{\\rtf1 a\\}", "a", "1 groups are left open"},
      {"{\\rtf1 {a}", "a", "1 groups are left open"},
      {"x{\\rtf1 a}", "", "the document does not begin with {\\rtf"},
  };
  for (const auto& c : cases) {
    const TRtfReading read = ReadRtf(c.rtf);
    EXPECT_EQ(read.Error, c.error) << c.rtf;
    // Text is compared only for documents that were accepted; what was read before an error is not
    // part of the check.
    if (read.Error.empty()) {
      EXPECT_EQ(read.Text, c.text) << c.rtf;
    }
  }
}
