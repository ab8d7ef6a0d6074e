/*
 * Checks the file dialog helpers and the hyperlink label without a user at the screen. The filter
 * and extension tests run tables of inputs through the two pure functions. The handler test puts a
 * lambda in the dialog's place and reads back what it was given. The label test clicks a real
 * widget and catches the opened address through a URL handler, so no mail program starts. The
 * handler and the URL handler are both state of the whole process, so each is put back once its
 * test is done.
 */
#include "platform/gui/file_dialogs.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QTest>
#include <QUrl>

#include <string>
#include <vector>

#include "platform/gui/hyperlink_label.h"

namespace {

TEST(FileDialogs, FiltersBecomeQtFilters) {
  struct Case {
    const char* filter;
    const char* qt;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"Bitmaps (*.bmp)|*.bmp", "Bitmaps (*.bmp)"},
           {"Bitmaps (*.bmp)|*.bmp|All Files (*.*)|*.*", "Bitmaps (*.bmp);;All Files (*.*)"},
           {"VCard files|*.vcf", "VCard files (*.vcf)"},
           {"Pictures|*.bmp;*.png", "Pictures (*.bmp *.png)"},
           {"", ""},
       })
    EXPECT_EQ(QtFileFilter(c.filter), c.qt) << c.filter;
}

TEST(FileDialogs, ExtensionTest) {
  struct Case {
    const char* file;
    const char* ext;
    bool has;
  };
  // The dot must belong to the file's own name: the one in the folder "/a.vcf" gives "b" no
  // extension.
  for (const Case& c : std::initializer_list<Case>{{"/a/b.bmp", "bmp", true},
                                                   {"/a/b.BMP", "bmp", true},
                                                   {"/a/b.bmp.png", "bmp", false},
                                                   {"/a/bmp", "bmp", false},
                                                   {"/a.vcf/b", "vcf", false},
                                                   {"/a/b.vcf", "", false}})
    EXPECT_EQ(HasFileExtension(c.file, c.ext), c.has) << c.file << " " << c.ext;
}

TEST(FileDialogs, HandlerAnswersInPlaceOfTheDialog) {
  std::vector<std::string> titles;
  const TFileDialogHandler previous =
      SetFileDialogHandler([&](const TFileDialogOptions& options, std::string& name) {
        titles.push_back(options.Title);
        name = "/tmp/x.vcf";
        // The answer follows the Save flag, so the load call below is refused and the save call
        // accepted, which shows that the handler's result is passed through.
        return options.Save;
      });
  std::string name;
  TFileDialogOptions load;
  load.Title = "Load VCard";
  TFileDialogOptions save;
  save.Save = true;
  save.Title = "Save VCard";
  EXPECT_FALSE(RunFileDialog(load, name));
  EXPECT_TRUE(RunFileDialog(save, name));
  EXPECT_EQ(name, "/tmp/x.vcf");
  EXPECT_EQ(titles, (std::vector<std::string>{"Load VCard", "Save VCard"}));
  // The lambda holds a reference to titles, which dies with this test, so it must not stay
  // installed.
  SetFileDialogHandler(previous);
}

// Receives mailto addresses in place of the desktop. QDesktopServices calls the slot by its name
// "Open", so that string, the slot and Q_OBJECT must stay in step.
class LinkCatcher : public QObject {
  Q_OBJECT
 public:
  LinkCatcher() { QDesktopServices::setUrlHandler("mailto", this, "Open"); }
  ~LinkCatcher() override { QDesktopServices::unsetUrlHandler("mailto"); }
  std::vector<std::string> links;
 public slots:
  void Open(const QUrl& url) { links.push_back(url.toString().toStdString()); }
};

TEST(HyperlinkLabel, ClickOpensTheAddressOnlyWhenItHasOne) {
  LinkCatcher catcher;
  THyperlinkLabel label;
  label.resize(200, 20);
  int clicks = 0;
  QObject::connect(&label, &THyperlinkLabel::Clicked, [&] { ++clicks; });
  // Markup in a caption has to show as typed, hence the plain text format expected next.
  label.SetCaption("<b>ann@example.org</b>");
  EXPECT_EQ(label.textFormat(), Qt::PlainText);
  QTest::mouseClick(&label, Qt::LeftButton);
  EXPECT_EQ(clicks, 0);
  label.SetURL("mailto:ann@example.org");
  QTest::mouseClick(&label, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(catcher.links, std::vector<std::string>{"mailto:ann@example.org"});
  // With opening turned off a click still sends Clicked, but the catcher's list stays at one
  // address.
  label.SetOpensURL(false);
  QTest::mouseClick(&label, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(catcher.links.size(), 1u);
}

}  // namespace

#include "file_dialogs_test.moc"
