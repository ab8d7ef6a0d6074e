// Reports over the engine's own tables and queries on a database file: a master table with
// its detail table linked through a data source, and a query; the document a word processor
// gets for a report with a table of records, totals, conditions and pictures. Set
// KESTRUM_REPORT_SAMPLE to a file name to keep that document.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/sql/qvo_query.h"
#include "engine/storage/qvo_database.h"
#include "engine/storage/qvo_table.h"
#include "organizer/reports/merge_test_util.h"
#include "platform/db/data_source.h"

namespace {

// Encodes a small test picture in memory: a plain colour with a white diagonal. As x stays below
// width, x * height / width stays below height; at 48 by 36 the last column, 47, lands on row 35.
// The result is built with an explicit size because PNG data contains zero bytes.
std::string Png(int width, int height, Qt::GlobalColor color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  for (int x = 0; x < width; ++x) image.setPixelColor(x, x * height / width, Qt::white);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

class EngineReport : public ::testing::Test {
 protected:
  // Builds a fresh database for each test. The expenses are entered out of owner order, with owner
  // 3's row between two of owner 1's, and owner 2 has none, so the linked table must really select
  // by owner and cope with an empty detail. The braces and the accented letter in the descriptions
  // are there to be escaped in the RTF output.
  EngineReport() {
    db_.SetDirectory(folder_.Path());
    db_.SetDataBaseName("Org.qvo");
    db_.CreateDatabase();
    db_.Open();
    Exec({"CREATE TABLE Owners (ID INTEGER, Name VARCHAR(40), Photo BLOB(1,5))",
          "CREATE TABLE Expenses (OwnerID INTEGER, Spent TIMESTAMP, Description VARCHAR(60), "
          "Amount DECIMAL(15,2))",
          "CREATE INDEX ByOwner ON Expenses (OwnerID)"});
    // The owners are added through a table, which lets the picture go in as raw bytes, not as part
    // of an SQL text.
    TQvoTable owners;
    Attach(owners, "Owners");
    owners.Open();
    const struct {
      const char* id;
      const char* name;
      Qt::GlobalColor color;
    } people[] = {{"1", "Ada Byron", Qt::darkCyan}, {"2", "Ben Ode", Qt::darkMagenta},
                  {"3", "Cy Young", Qt::darkYellow}};
    for (const auto& person : people)
      AddRow(owners, {{"ID", person.id}, {"Name", person.name},
                      {"Photo", Png(48, 36, person.color)}});
    Exec({"INSERT INTO Expenses (OwnerID, Spent, Description, Amount) "
          "VALUES (1, '2031-03-01', 'Rent {March}', 500)",
          "INSERT INTO Expenses (OwnerID, Spent, Description, Amount) "
          "VALUES (1, '2031-03-04', 'Caf\xC3\xA9 with clients', 42.5)",
          "INSERT INTO Expenses (OwnerID, Spent, Description, Amount) "
          "VALUES (3, '2031-03-09', 'Train ticket', 19.9)",
          "INSERT INTO Expenses (OwnerID, Spent, Description, Amount) "
          "VALUES (1, '2031-03-12', 'Books', 30)"});
  }

  // Sets only the database and the table name; the caller opens the table after any further
  // settings, such as an index or a master.
  void Attach(TQvoTable& table, const char* name) {
    table.SetDataBase(&db_);
    table.SetTableName(name);
  }
  // Runs the statements in order through one query. A failed assertion returns from this function
  // only: the rest of the batch is skipped, but the caller goes on.
  void Exec(const std::vector<std::string>& statements) {
    TQvoQuery query;
    query.SetDataBase(&db_);
    for (const std::string& sql : statements) {
      query.SetSQL(sql);
      ASSERT_NO_THROW(query.ExecSQL()) << sql;
    }
  }

  // Opens owners_ and expenses_, which follows it through source_.
  void OpenLinked() {
    Attach(owners_, "Owners");
    owners_.SetName("Owners");
    owners_.Open();
    source_.SetDataSet(&owners_);
    Attach(expenses_, "Expenses");
    expenses_.SetName("Expenses");
    expenses_.SetIndexName("ByOwner");
    expenses_.SetMasterSource(&source_);
    expenses_.SetMasterFields("ID");
    expenses_.Open();
  }

  // Members are destroyed in reverse order, so the tables go before the database they point to,
  // and the database before its folder. expenses_ likewise goes before source_, and source_ before
  // owners_. Keep this order when adding members.
  TTempFolder folder_;
  TQvoDataBase db_;
  TQvoTable owners_;
  TDataSource source_;
  TQvoTable expenses_;
  TMergeReport report_;
};

}  // namespace

TEST_F(EngineReport, MasterAndDetailTablesLinkedThroughADataSource) {
  OpenLinked();
  TQvoTable& owners = owners_;
  TQvoTable& expenses = expenses_;
  const std::string body =
      "#SCAN(Owners)##Owners:Name#:#SCAN(Expenses),noeof# #Expenses:Description#"
      "#SUM(Expenses:Amount,Sub)##ENDSCAN# (#Sub#);#ENDSCAN#";
  report_.AddVar("Sub", "0");
  const std::string expected =
      "\\lang0 Ada Byron: \\lang0 Rent \\{March\\} \\lang0 Caf\\'E9 with clients \\lang0 Books "
      "(\\lang0 572.5);\\lang0 Ben Ode: (\\lang0 0);\\lang0 Cy Young: \\lang0 Train ticket "
      "(\\lang0 19.9);";
  EXPECT_EQ(report_.Body(body, {&owners, &expenses}), expected);
  // The run left the master's controls alone, so the detail could follow it; the detail's
  // controls were disabled.
  EXPECT_TRUE(report_.DisableControls());
  std::vector<bool> disabled;
  // Called while the run is under way, the only time the disabled state can be observed. Each call
  // overwrites the vector, so it ends up with the state seen last.
  report_.OnScanRecord = [&](TVqScanInfo&) {
    disabled = {owners.ControlsDisabled(), expenses.ControlsDisabled()};
  };
  EXPECT_EQ(report_.Body(body, {&owners, &expenses}), expected);
  EXPECT_EQ(disabled, (std::vector<bool>{false, true}));
  // The detail's controls must be enabled again once the run is over.
  EXPECT_FALSE(expenses.ControlsDisabled());
}

// Reports on a query in place of a table. The parameter keeps only owner 1's three rows, so the
// train ticket is absent, and ORDER BY fixes their order by date, which the exact comparison
// relies on.
TEST_F(EngineReport, AQueryWithItsParameter) {
  TQvoQuery query;
  query.SetDataBase(&db_);
  // The template finds the query under this name, as in SCAN(EX) and EX:Amount, whatever table its
  // SQL reads.
  query.SetName("EX");
  query.SetSQL("SELECT Spent, Description, Amount FROM Expenses WHERE OwnerID = :parm1 ORDER BY Spent");
  // The value must be in place before Open, which runs the SELECT.
  query.Params().ParamByName("parm1").SetAsInteger(1);
  query.Open();
  EXPECT_EQ(report_.Body("#SCAN(EX)##EX:Description#=#FFIX(EX:Amount,10:2)#;#ENDSCAN#", {&query}),
            "\\lang0 Rent \\{March\\}=\\lang0 500.00;\\lang0 Caf\\'E9 with clients=\\lang0 42.50;"
            "\\lang0 Books=\\lang0 30.00;");
}

// Runs a whole RTF document through template and output files, then checks it by fragments, not as
// one text. Sub goes into each owner's subtotal, while All, summed with NORESET, runs across
// owners: 572.5 + 0 + 19.9 gives 592.40. With a limit of 100, the first owner takes the IF branch
// and the other two the ELSE branch.
TEST_F(EngineReport, ADocumentForAWordProcessor) {
  OpenLinked();
  TQvoTable& owners = owners_;
  TQvoTable& expenses = expenses_;
  report_.AddVar("Limit", "100");
  report_.AddVar("Sub", "0");
  report_.AddVar("All", "0");
  report_.AddVar("Printed", "2031-03-31");
  // The heading row and the record rows share this definition, so their columns line up. The
  // \cellx values are right edges in twips, 1440 to the inch, and each row using it must supply
  // three \cell entries to match.
  const std::string row_format =
      "\\trowd\\trgaph108\\trleft-108\\clbrdrb\\brdrs\\cellx1800\\clbrdrb\\brdrs\\cellx6600"
      "\\clbrdrb\\brdrs\\cellx8400 ";
  const std::string body =
      "\\pard\\plain\\sa200\\fs36\\b Expenses by person\\b0\\par\\fs22 Printed #Printed#\\par "
      "#SCAN(Owners)#\\par "
      "\\pard\\sa120\\fs28\\b #Owners:Name#\\b0\\fs22\\par "
      "#FIMG(Owners:Photo,0:1)#\\par "
      "\\pard\\fs22 #SCAN(Expenses),noeof#\\par " +
      row_format +
      "\\pard\\intbl\\b Date\\cell Description\\cell\\qr Amount\\b0\\cell\\row "
      "#SCANENTRY#\\par " +
      row_format +
      "\\pard\\intbl #FDTM(Expenses:Spent,'dd mmm yyyy')#\\cell #Expenses:Description#\\cell\\qr "
      "#FNUM(Expenses:Amount,10:2)#\\cell\\row "
      "#SUM(Expenses:Amount,Sub)##SUM(Expenses:Amount,All,NORESET)#"
      "#ENDSCAN#\\pard\\sa120 Subtotal: \\b #FNUM(Sub,10:2)#\\b0  "
      "#IF(Reserved_GTN(Sub,Limit))#\\par {\\cf1 over the limit of #Limit#}#ELSE#\\par "
      "{\\cf2 within the limit}#ENDIF#\\par "
      "#ENDSCAN#\\par "
      "\\pard\\fs28\\b Total: #FNUM(All,10:2)#\\b0\\par ";
  report_.SetOptions(eoDotAsColon);  // pictures in hexadecimal
  // The colour table opens with an empty entry, the default colour 0, which makes \cf1 the red and
  // \cf2 the green used in the body.
  report_.SetTemplate(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
      "{\\colortbl;\\red192\\green0\\blue0;\\red0\\green128\\blue0;}"
      "{\\info{\\title Expenses}}" +
      Tags(body) + "}");
  const std::string out_file = report_.Folder().File("expenses.doc");
  report_.SetOutFile(out_file);
  report_.Execute({&owners, &expenses});
  const std::string document = FileText(out_file);
  EXPECT_TRUE(BracesBalance(document));
  EXPECT_NE(document.find("Subtotal: \\b \\lang0 572.50\\b0  \\par {\\cf1 over the limit of "
                          "\\lang0 100}"),
            std::string::npos);
  EXPECT_NE(document.find("Subtotal: \\b \\lang0 0.00\\b0  \\par {\\cf2 within the limit}"),
            std::string::npos);
  EXPECT_NE(document.find("Total: \\lang0 592.40"), std::string::npos);
  // Checks date format and escaping together: 2031-03-04 prints as 04 Mar 2031, and the two UTF-8
  // bytes of the accented letter become the single code E9.
  EXPECT_NE(document.find("\\lang0 04 Mar 2031\\cell \\lang0 Caf\\'E9 with clients"),
            std::string::npos);
  size_t pictures = 0;
  for (size_t at = document.find("{\\pict"); at != std::string::npos;
       at = document.find("{\\pict", at + 1))
    ++pictures;
  // One picture for each owner, including the one without expenses, since the photo stands outside
  // the inner scan.
  EXPECT_EQ(pictures, 3u);
  // Overwriting lets repeated runs use the same sample name. This form of copy_file throws when it
  // can't write, so an unusable name fails the test.
  if (const char* sample = std::getenv("KESTRUM_REPORT_SAMPLE"))
    std::filesystem::copy_file(out_file, sample,
                               std::filesystem::copy_options::overwrite_existing);
}
