// Pass 2: small templates merged over small datasets, compared with the RTF they make: scans
// with their options, entries, footers and events, nested scans, condition branches, values
// and fields, and the braces of repeated and dropped blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "organizer/reports/merge_test_util.h"

namespace {

using Strings = std::vector<std::string>;

class MergePass : public ::testing::Test {
 protected:
  MergePass() {
    ca_.SetName("CA");
    ca_.defs = {TFieldDef("ID", ftInteger, 0, false), TFieldDef("Description", ftString, 30, false),
                TFieldDef("Amount", ftFloat, 0, false), TFieldDef("Done", ftBoolean, 0, false)};
    ca_.Open();
    AddRow(ca_, {{"ID", "1"}, {"Description", "Dentist"}, {"Amount", "12.5"}, {"Done", "True"}});
    AddRow(ca_, {{"ID", "2"}, {"Description", "Lunch"}, {"Amount", "7.25"}, {"Done", "False"}});
    AddRow(ca_, {{"ID", "3"}, {"Description", "Gym"}, {"Amount", "0"}, {"Done", "True"}});
    ca_.First();
    empty_.SetName("EMPTY");
    empty_.defs = {TFieldDef("ID", ftInteger, 0, false)};
    empty_.Open();
  }
  // Gives empty_ two records.
  void FillEmpty() {
    AddRow(empty_, {{"ID", "1"}});
    AddRow(empty_, {{"ID", "2"}});
  }

  std::string Body(const std::string& body) { return report_.Body(body, {&ca_, &empty_}); }
  // The scan events as "before#<block>", "record#<block>:<ID or eof>" and "eof#<block>".
  void LogEvents() {
    const auto where = [](TVqScanInfo& scan) {
      std::string text = "#" + std::to_string(scan.Number);
      if (scan.DataSet != nullptr)
        text += ":" + (scan.DataSet->Eof() ? std::string("eof")
                                           : scan.DataSet->FieldByName("ID").AsString());
      return text;
    };
    report_.OnScanBefore = [&, where](TVqScanInfo& scan) {
      events_.push_back("before#" + std::to_string(scan.Number));
    };
    report_.OnScanRecord = [&, where](TVqScanInfo& scan) { events_.push_back("record" + where(scan)); };
    report_.OnScanEof = [&](TVqScanInfo& scan) {
      events_.push_back("eof#" + std::to_string(scan.Number));
    };
  }

  TTestDataSet ca_;
  TTestDataSet empty_;
  TMergeReport report_;
  Strings events_;
};

}  // namespace

TEST_F(MergePass, CommandsAloneInTheirParagraphsLeaveNoEmptyParagraphs) {
  EXPECT_EQ(Body("Header\\par #SCAN(CA)#\\par #CA:Description#\\par #ENDSCAN#\\par Footer"),
            "Header\\par \\lang0 Dentist\\par \\lang0 Lunch\\par \\lang0 Gym\\par Footer");
}

TEST_F(MergePass, ScansPrintTheirBodyOncePerRecord) {
  const struct {
    const char* body;
    const char* out;
  } cases[] = {
      {"#SCAN(CA)##CA:ID#,#ENDSCAN#.", "\\lang0 1,\\lang0 2,\\lang0 3,."},
      // The alias is a dataset's position or its name, in any case.
      {"#SCAN(a)##A:ID##ENDSCAN#", "\\lang0 1\\lang0 2\\lang0 3"},
      {"#SCAN(ca)##ca.ID##ENDSCAN#", "\\lang0 1\\lang0 2\\lang0 3"},
      // The part before SCANENTRY prints once, the part after it once per record.
      {"#SCAN(CA)#Items:#SCANENTRY# #CA:ID##ENDSCAN#.", "Items: \\lang0 1 \\lang0 2 \\lang0 3."},
      // The footer prints once after the last record.
      {"#SCAN(CA)##CA:ID#,#SCANFOOTER#end#ENDSCAN#.", "\\lang0 1,\\lang0 2,\\lang0 3,end."},
      {"#SCAN(CA)#(#SCANENTRY##CA:ID##SCANFOOTER#)#ENDSCAN#", "(\\lang0 1\\lang0 2\\lang0 3)"},
      // With page every record after the first starts on a new page.
      {"#SCAN(CA),page##CA:ID##ENDSCAN#", "\\lang0 1\\page \\lang0 2\\page \\lang0 3"},
      // An empty dataset prints its body once, with empty fields; with noeof nothing.
      {"[#SCAN(EMPTY)#<#EMPTY:ID#>#ENDSCAN#]", "[< >]"},
      {"[#SCAN(EMPTY),noeof#<#EMPTY:ID#>#ENDSCAN#]", "[]"},
      {"[#SCAN(EMPTY),NoEof#<#SCANENTRY##EMPTY:ID##SCANFOOTER#>#ENDSCAN#]", "[]"},
      // Fields of a dataset at its end print a space after its scan.
      {"#SCAN(CA)##ENDSCAN#<#CA:ID#>", "< >"},
  };
  for (const auto& c : cases) EXPECT_EQ(Body(c.body), c.out) << c.body;
}

TEST_F(MergePass, ScanEventsOfFullAndEmptyScans) {
  LogEvents();
  Body("#SCAN(CA)##CA:ID##ENDSCAN#");
  EXPECT_EQ(events_, (Strings{"before#1", "record#1:1", "record#1:2", "record#1:3", "eof#1"}));
  events_.clear();
  Body("#SCAN(EMPTY)##ENDSCAN#");
  EXPECT_EQ(events_, (Strings{"before#1", "record#1:eof", "eof#1"}));
  events_.clear();
  Body("#SCAN(EMPTY),noeof##ENDSCAN#");
  EXPECT_EQ(events_, (Strings{"before#1", "eof#1"}));
}

TEST_F(MergePass, ScanRecordHandlersChooseTheRecords) {
  // Skipping records as the reporting window does for rows that are not selected.
  report_.OnScanRecord = [](TVqScanInfo& scan) {
    while (!scan.DataSet->Eof() && scan.DataSet->FieldByName("ID").AsInteger() == 2)
      scan.DataSet->Next();
  };
  EXPECT_EQ(Body("#SCAN(CA)##CA:ID#;#ENDSCAN#"), "\\lang0 1;\\lang0 3;");
  // Moving to the end during a later pass ends the scan without printing the body again.
  int calls = 0;
  report_.OnScanRecord = [&](TVqScanInfo& scan) {
    if (++calls == 2) {
      scan.DataSet->Last();
      scan.DataSet->Next();
    }
  };
  EXPECT_EQ(Body("#SCAN(CA)##CA:ID#;#ENDSCAN#."), "\\lang0 1;.");
}

TEST_F(MergePass, ScansWalkBookmarksWhenAHandlerGivesThem) {
  std::vector<TBookmark> chosen;
  ca_.Last();
  chosen.push_back(ca_.GetBookmark());
  ca_.First();
  chosen.push_back(ca_.GetBookmark());
  report_.OnScanBefore = [&](TVqScanInfo& scan) {
    scan.UseBookmarks = true;
    scan.Bookmarks = chosen;
  };
  EXPECT_EQ(Body("#SCAN(CA)##CA:ID#;#ENDSCAN#"), "\\lang0 3;\\lang0 1;");
  chosen.clear();
  EXPECT_EQ(Body("[#SCAN(CA),noeof##CA:ID#;#ENDSCAN#]"), "[]");
}

TEST_F(MergePass, WhileScansStartWhereTheirDatasetStandsAndStopAtAFalseCondition) {
  ca_.First();
  ca_.Next();
  EXPECT_EQ(Body("#SCAN(CA),while(Reserved_LTN(CA:ID,3))##CA:ID#;#ENDSCAN#"), "\\lang0 2;");
  EXPECT_EQ(ca_.FieldByName("ID").AsInteger(), 3);
  // A scan without dataset loops while its condition holds; its extra call counts.
  report_.AddVar("N", "0");
  report_.AddVar("One", "1");
  EXPECT_EQ(Body("#SCAN(),while(Reserved_LTN(N,3)),SUM(One,N,NORESET)##N#;#ENDSCAN#"),
            "\\lang0 1;\\lang0 2;\\lang0 3;");
}

TEST_F(MergePass, NoEofScanOverADatasetAnEarlierScanLeftAtItsEndStillPrints) {
  EXPECT_EQ(Body("#SCAN(CA)##ENDSCAN#[#SCAN(CA),noeof##CA:ID##ENDSCAN#]"),
            "[\\lang0 1\\lang0 2\\lang0 3]");
}

TEST_F(MergePass, NestedScansOverMasterAndDetail) {
  TTestDataSet master;
  master.SetName("Owner");
  master.defs = {TFieldDef("ID", ftInteger, 0, false), TFieldDef("Name", ftString, 20, false)};
  master.Open();
  AddRow(master, {{"ID", "1"}, {"Name", "Ann"}});
  AddRow(master, {{"ID", "2"}, {"Name", "Bob"}});
  AddRow(master, {{"ID", "3"}, {"Name", "Cy"}});
  TTestDataSet detail;
  detail.SetName("Items");
  detail.defs = {TFieldDef("MasterID", ftInteger, 0, false), TFieldDef("Item", ftString, 20, false),
                 TFieldDef("Cost", ftFloat, 0, false)};
  detail.Open();
  AddRow(detail, {{"MasterID", "1"}, {"Item", "pen"}, {"Cost", "2"}});
  AddRow(detail, {{"MasterID", "1"}, {"Item", "ink"}, {"Cost", "3"}});
  AddRow(detail, {{"MasterID", "3"}, {"Item", "cap"}, {"Cost", "5"}});
  detail.First();
  // The detail scan follows its master through its condition; an empty detail is dropped.
  const std::string scan_detail =
      "#SCAN(Items),noeof,while(Reserved_EQN(Items:MasterID,Owner:ID))# #Items:Item##SUM(Items:Cost,Sub)#"
      "#SUM(Items:Cost,All,NORESET)##ENDSCAN#";
  report_.AddVar("Sub", "0");
  EXPECT_EQ(report_.Body("#SCAN(Owner)##Owner:Name#:" + scan_detail + " =#Sub#/#All#;#ENDSCAN#",
                         {&master, &detail}),
            "\\lang0 Ann: \\lang0 pen \\lang0 ink =\\lang0 5/\\lang0 5;"
            "\\lang0 Bob: =\\lang0 0/\\lang0 5;"
            "\\lang0 Cy: \\lang0 cap =\\lang0 5/\\lang0 10;");
}

TEST_F(MergePass, ConditionBranches) {
  report_.AddVar("T", "True");
  report_.AddVar("F", "False");
  const struct {
    const char* body;
    const char* out;
  } cases[] = {
      {"#SCAN(CA)##IF(CA:Done)#yes#ELSE#no#ENDIF#;#ENDSCAN#", "yes;no;yes;"},
      {"#IF(Reserved_GTN(CA:Amount,10))#big#ENDIF#.", "big."},
      {"#IF(F)#a#ELSE#b#ENDIF#", "b"},
      {"#IF(F)#a#ENDIF#", ""},
      // A nested condition does not change which branch of the outer one prints.
      {"#IF(T)#<#IF(F)#x#ENDIF#>#ELSE#no#ENDIF#", "<>"},
      {"#IF(F)#<#IF(T)#x#ENDIF#>#ELSE#no#ENDIF#", "no"},
      {"#IF(T)#<#IF(F)#x#ELSE#y#ENDIF#>#ELSE#no#ENDIF#", "<y>"},
      // A scan's records are tested one by one inside a condition.
      {"#IF(T)##SCAN(CA)##IF(Reserved_EQS(CA:Description,'Lunch'))##CA:ID##ENDIF##ENDSCAN##ENDIF#",
       "\\lang0 2"},
  };
  for (const auto& c : cases) {
    ca_.First();
    EXPECT_EQ(Body(c.body), c.out) << c.body;
  }
}

TEST_F(MergePass, ValuesAndFields) {
  report_.AddVar("Total", "42");
  const struct {
    const char* body;
    TVqRTFOptions options;
    const char* out;
  } cases[] = {
      {"#Total#", 0, "\\lang0 42"},
      {"#'a\\{b\\}'#", 0, "\\lang0 a\\{b\\}"},
      {"#12.5#", 0, "\\lang0 12.5"},
      {"#TRUE#,#false#,#FNUM(TRUE)#", 0, "\\lang0 True,\\lang0 False,\\lang0 TRUE"},
      {"#\\{2031-07-04\\}#", 0, "\\lang0 04/07/2031"},
      {"#A:(1)#,#CA:(3)#", 0, "\\lang0 Dentist,\\lang0 True"},
      {"#CA.Description#", eoDotAsColon, "\\lang0 Dentist"},
      {"#CA.Description#", 0, "\\lang0 Dentist"},
      // What cannot be resolved prints as it stood, or only its markup.
      {"#Missing#", 0, "\\\\Missing\\\\"},
      {"#{\\b Missing}#", eoClearMissedFields, "{\\b }"},
      {"#CA:Nope#,#A:(4)#,#Z:ID#", 0, "\\\\CA:Nope\\\\,\\\\A:(4)\\\\,\\\\Z:ID\\\\"},
      {"#CA:Nope#|#A:(4)#", eoClearMissedFields, "|"},
      // An infix expression prints nothing.
      {"<#CA:Amount * 2#>", 0, "<>"},
  };
  for (const auto& c : cases) {
    report_.SetOptions(c.options);
    EXPECT_EQ(Body(c.body), c.out) << c.body;
  }
}

TEST_F(MergePass, FieldRowsAreLookedUpOncePerRun) {
  report_.SetDataSets({&ca_});
  report_.Compile(Tags("#SCAN(CA)##CA:Amount##ENDSCAN#"));
  TMemoryStream body;
  report_.SetTargetStream(&body);
  report_.MergeRecords();
  // The field row now holds its index and is marked resolved.
  report_.RewindRowStream();
  TVqRowContent content;
  for (report_.ReadHeader(); report_.LastKind() != rkField; report_.ReadHeader())
    report_.SkipRecord();
  report_.ReadRowContent(content);
  EXPECT_TRUE(content.Resolved);
  EXPECT_EQ(content.FieldIndex, 2);
  EXPECT_EQ(content.FieldMissing, 0);
  report_.ReleaseWorkStreams();
  report_.SetTargetStream(nullptr);
}

TEST_F(MergePass, RepeatedAndDroppedBlocksKeepTheBracesBalanced) {
  report_.AddVar("F", "False");
  const struct {
    const char* body;
    const char* out;
  } cases[] = {
      // A body that opens a group closed after ENDSCAN gets a "}" before each loop back.
      {"#SCAN(CA)#{\\b #CA:ID# #ENDSCAN#}", "{\\b \\lang0 1 }{\\b \\lang0 2 }{\\b \\lang0 3 }"},
      // One that closes a group opened before SCAN gets a "{" instead.
      {"{\\i #SCAN(CA)##CA:ID#}#ENDSCAN#.", "{\\i \\lang0 1}{\\lang0 2}{\\lang0 3}."},
      // A dropped branch writes the braces it passed over, empty pairs left out.
      {"#IF(F)#{\\b x #ENDIF#}", "{}"},
      {"{#IF(F)#} {\\b x} {#ENDIF#}", "{}{}"},
      {"[#SCAN(EMPTY),noeof#{\\b #EMPTY:ID#}#ENDSCAN#]", "[]"},
      {"[#SCAN(EMPTY),noeof#}{#ENDSCAN#]", "[}{]"},
      // Braces escaped in the text are no group braces.
      {"#SCAN(CA)#\\{#CA:ID##ENDSCAN#", "\\{\\lang0 1\\{\\lang0 2\\{\\lang0 3"},
  };
  for (const auto& c : cases) {
    const std::string out = Body(c.body);
    EXPECT_EQ(out, c.out) << c.body;
  }
}

TEST_F(MergePass, NestedScanWithAnOpenGroupKeepsTheOuterScanBalanced) {
  // The inner body opens a group that closes after the inner ENDSCAN: the inner scan makes up
  // for it per record, so the outer scan has nothing to make up.
  FillEmpty();
  const std::string out =
      report_.Body("#SCAN(A)#<#SCAN(B)#{\\b x#ENDSCAN#}>#ENDSCAN#", {&empty_, &ca_});
  EXPECT_EQ(out, "<{\\b x}{\\b x}{\\b x}><{\\b x}{\\b x}{\\b x}>");
  EXPECT_TRUE(BracesBalance("{" + out + "}"));
}

TEST_F(MergePass, TableRowsOfAScanRepeatWithTheirCells) {
  const std::string out = Body(
      "\\trowd\\cellx2000\\cellx4000 Name\\cell Amount\\cell\\row "
      "#SCAN(CA)#\\trowd\\cellx2000\\cellx4000 #CA:Description#\\cell #FNUM(CA:Amount,10:2)#"
      "\\cell\\row #ENDSCAN#\\pard end");
  EXPECT_EQ(out,
            "\\trowd\\cellx2000\\cellx4000 Name\\cell Amount\\cell\\row "
            "\\trowd\\cellx2000\\cellx4000 \\lang0 Dentist\\cell \\lang0 12.50\\cell\\row "
            "\\trowd\\cellx2000\\cellx4000 \\lang0 Lunch\\cell \\lang0 7.25\\cell\\row "
            "\\trowd\\cellx2000\\cellx4000 \\lang0 Gym\\cell \\lang0 0.00\\cell\\row "
            "\\pard end");
}

TEST_F(MergePass, AControlWordBeforeATagThatPrintsNothingKeepsItsTextApart) {
  // A word written right before a tag, or as the markup of a lone command, has no delimiter of
  // its own: what follows the tag must not run into it.
  report_.AddVar("T", "True");
  report_.AddVar("One", "1");
  const struct {
    const char* body;
    const char* out;
  } cases[] = {
      {"\\b#IF(T)#yes#ENDIF#", "\\b yes"},
      {"\\b#SUM(One,N)#old", "\\b old"},
      {"x\\i#CA:Amount * 2# y", "x\\i  y"},
      {"\\ul#SCAN(CA)##ENDSCAN#-", "\\ul -"},
      {"\\fs20#IF(T)#20#ENDIF#", "\\fs20 20"},
      // The lone ENDSCAN takes its paragraph mark and keeps the \pard before it.
      {"#SCAN(CA)##CA:ID#\\par #ENDSCAN#\\pard\\par end",
       "\\lang0 1\\par \\lang0 2\\par \\lang0 3\\par \\pard end"},
      // Template text that goes on without a tag between keeps its words as they are.
      {"\\trowd\\cellx100 a\\cell\\row \\pard\\b #SCAN(CA)#{#CA:ID#}#ENDSCAN#",
       "\\trowd\\cellx100 a\\cell\\row \\pard\\b {\\lang0 1}{\\lang0 2}{\\lang0 3}"},
      {"\\b#IF(T)#\\i x#ENDIF#{y}", "\\b\\i x{y}"},
  };
  for (const auto& c : cases) EXPECT_EQ(Body(c.body), c.out) << c.body;
}
