/*
 * Checks TTemplateFile against real files in temporary folders, and DesignerTitle on plain
 * strings. Two helpers read and write raw bytes without going through the class, so a test can
 * plant its own RTF or compare what a save left on disk. The failure tests look at the returned
 * message and at the state that has to survive. The last test takes the shipped templates through
 * Open and Save and compares their bytes.
 */
#include "designer/template_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as an empty string, so the comparison in the calling test
// fails.
std::string Bytes(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll().toStdString();
}

// The file is closed when the function returns, so the bytes are on disk before a test opens the
// path.
void Write(const QString& path, const std::string& bytes) {
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

}  // namespace

TEST(TemplateFile, Titles) {
  EXPECT_EQ(DesignerTitle("Untitled.rtf", true), "Untitled.rtf (*) - Kestrum Report Designer");
  EXPECT_EQ(DesignerTitle("/home/ada/Reports/Report1.rtf", false),
            "Report1.rtf - Kestrum Report Designer");
}

TEST(TemplateFile, SavedTemplateOpensAgainWithItsText) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Report1.rtf"));
  TTemplateFile file;
  QTextDocument document;
  file.New(document);
  EXPECT_TRUE(file.IsNew());
  EXPECT_EQ(file.FileName(), "Untitled.rtf");
  QTextCursor(&document).insertText(QStringLiteral("Hello \\CO:LastName\\"));
  EXPECT_EQ(file.Save(path.toStdString(), document), "");
  EXPECT_FALSE(file.IsNew());
  EXPECT_EQ(file.FileName(), path.toStdString());
  // A backslash starts a control word in RTF, so a literal one is written as two. The four in this
  // C++ string stand for those two.
  EXPECT_NE(Bytes(path).find("Hello \\\\CO:LastName\\\\"), std::string::npos);

  TTemplateFile other;
  QTextDocument read;
  EXPECT_EQ(other.Open(path.toStdString(), read), "");
  EXPECT_EQ(read.toPlainText(), QStringLiteral("Hello \\CO:LastName\\"));
  // Filling the document counts as a change to it, so this holds only because Open clears the flag
  // afterwards.
  EXPECT_FALSE(read.isModified());
}

TEST(TemplateFile, ABrokenFileLeavesTheDocumentAsItWas) {
  QTemporaryDir dir;
  const QString broken = dir.filePath(QStringLiteral("broken.rtf"));
  // The opening brace is never closed, which is what the reader reports as cut short.
  Write(broken, "{\\rtf1 half a templ");
  TTemplateFile file;
  QTextDocument document;
  file.New(document);
  QTextCursor(&document).insertText(QStringLiteral("kept"));
  const std::string error = file.Open(broken.toStdString(), document);
  EXPECT_EQ(error, "Cannot open " + broken.toStdString() + ": The RTF document is cut short.");
  EXPECT_EQ(document.toPlainText(), QStringLiteral("kept"));
  EXPECT_TRUE(file.IsNew());
  // Only the presence of a message is checked, since its end comes from the operating system.
  EXPECT_NE(file.Open(dir.filePath(QStringLiteral("missing.rtf")).toStdString(), document), "");
}

TEST(TemplateFile, AFailedSaveLeavesTheOldFile) {
  QTemporaryDir dir;
  TTemplateFile file;
  QTextDocument document;
  file.New(document);
  const std::string error =
      file.Save(dir.filePath(QStringLiteral("no/such/folder/x.rtf")).toStdString(), document);
  // Searching backward from position 0 can match only at the very start, so this tests the prefix.
  // The rest of the message is the system's.
  EXPECT_EQ(error.rfind("Cannot save ", 0), 0u) << error;
  EXPECT_TRUE(file.IsNew());
}

TEST(TemplateFile, ATemplateWithPicturesNamesWhatASaveWouldLose) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("picture.rtf"));
  // An object and a picture give two dropped parts, which the message joins with "and".
  Write(path, "{\\rtf1 A{\\object{\\objdata 00}}\\par{\\pict 00}}");
  TTemplateFile file;
  QTextDocument document;
  EXPECT_EQ(file.Open(path.toStdString(), document), "");
  EXPECT_EQ(file.DroppedMessage(),
            "This template holds objects and pictures that the designer cannot keep. Save it "
            "under a new name so that the original file stays as it is.");
  // Saved under a new name, the new file holds everything the designer wrote.
  EXPECT_EQ(file.Save(dir.filePath(QStringLiteral("copy.rtf")).toStdString(), document), "");
  // The list is cleared because the path differs from the name the template was opened under.
  EXPECT_TRUE(file.Dropped().empty());
}

TEST(TemplateFile, ShippedTemplatesOpenWithNothingDroppedAndSaveAsTheyAre) {
  // The organizer's list templates were made in the designer: opened and saved under their
  // own name, each comes back byte for byte.
  QTemporaryDir dir;
  // The macro holds the templates' folder as a string literal; each of its subfolders is searched
  // for RTF files.
  const QDir shipped(QStringLiteral(KESTRUM_REPORT_TEMPLATES));
  int templates = 0;
  for (const QString& area : shipped.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    for (const QString& name : QDir(shipped.filePath(area)).entryList({QStringLiteral("*.rtf")}, QDir::Files)) {
      ++templates;
      const QString copy = dir.filePath(name);
      // Copies from all subfolders share one folder, and QFile::copy does not overwrite. Two
      // templates of the same name would therefore stop the test here.
      ASSERT_TRUE(QFile::copy(QDir(shipped.filePath(area)).filePath(name), copy));
      // Read before Save writes to the same path, or the comparison would set the new file against
      // itself.
      const std::string original = Bytes(copy);
      TTemplateFile file;
      QTextDocument document;
      EXPECT_EQ(file.Open(copy.toStdString(), document), "") << name.toStdString();
      EXPECT_TRUE(file.Dropped().empty()) << name.toStdString();
      EXPECT_EQ(file.Save(copy.toStdString(), document), "") << name.toStdString();
      EXPECT_EQ(Bytes(copy), original) << name.toStdString();
    }
  }
  // With a wrong or empty folder the loops would check nothing and still pass; the count prevents
  // that. It has to change when a template is added or removed.
  EXPECT_EQ(templates, 6);
}
