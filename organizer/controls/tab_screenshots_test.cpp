// Offscreen pictures of the notebook and the letter strips in the organizer's look, with checks
// of what must be where. The pictures go to the test's own folder (or KESTRUM_SHOTS).
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "organizer/controls/alpha_tabs.h"
#include "organizer/controls/tab_notebook.h"
#include "organizer/controls/tab_resources.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// Stored colour values are $00BBGGRR.
QColor FromStored(unsigned Value) { return QColor(Value & 0xff, (Value >> 8) & 0xff, (Value >> 16) & 0xff); }

// The main window's notebook: eight pages, round tabs 16 wide, seven rows, pages spaced
// 10, 2 and 2, two rows of three rings 40 wide, a bar 30 wide.
void OrganizerLook(TTabNoteBook& nb) {
  TCoverData cover = nb.Cover();
  cover.CoverColor = FromStored(0x408000);
  cover.RingWidth = 40;
  cover.RingSpace = 30;
  cover.RingTwoRow = true;
  cover.RingPerRow = 3;
  cover.BarWidth = 30;
  cover.FoldingWidth = 2;
  TPagesTabsData tabs = nb.PagesTabs();
  tabs.TabsStyle = TTabStyle::taRound;
  tabs.TabsWidth = 16;
  tabs.TabsFontName = "Arial";
  tabs.TabsFontSize = 12;
  tabs.TabsVisible = 7;
  tabs.PagesSpace = 10;
  tabs.PagesVSpace = 2;
  tabs.PagesHSpace = 2;
  nb.SetCover(cover);
  nb.SetPagesTabs(tabs);
  TStringList captions;
  for (const char* c : {"Close", "Kestrum", "Calendar", "Tasks", "Contacts", "Planner", "Anniversary", "Expenses"})
    captions.Add(c);
  nb.SetPagesTabsList(captions);
  const unsigned colours[] = {0x800000, 0x008080, 0xFF8000, 0xC08080, 0x0080FF, 0x800000, 0x404080, 0x808040};
  for (int i = 0; i < nb.PageCount(); ++i) {
    nb.GetPageTabData(i).TabColor = FromStored(colours[i]);
    nb.GetPageTabData(i).TabTextColor = Qt::white;
  }
  nb.SetTabIndex(0);
}

struct TOrganizerNoteBook {
  TTabNoteBook nb;
  TOrganizerNoteBook() {
    nb.resize(810, 560);
    OrganizerLook(nb);
  }
};

TEST(TabScreenshotsTest, OpenNoteBookOnPageTwo) {
  TShotFolder shots;
  TOrganizerNoteBook o;
  o.nb.SetTabIndex(2);
  o.nb.show();
  const QImage shot = o.nb.grab().toImage();
  shots.Save(shot, "notebook_page2");
  shots.Save(shot.copy(690, 20, 120, 200).scaled(360, 600), "notebook_page2_tabs_x3");
  shots.Save(shot.copy(0, 440, 120, 120).scaled(480, 480), "notebook_page2_corner_x4");
  shots.Save(shot.copy(350, 40, 110, 120).scaled(330, 360), "notebook_page2_rings_x3");
  const TNoteBookGeometry g = o.nb.Geometry();
  EXPECT_EQ(o.nb.TabHeight(), (560 - 2 * g.T() - 8) / 7 + 8);
  EXPECT_FALSE(o.nb.ScrollButton(TNoteBookGeometry::TScrollButton::RightNext)->isVisible());
  // Page 1's tab in the left column, page 2's (current) at the top of the right column.
  // Sample each tab near its attached edge, clear of the caption.
  const int leftX = g.L() + g.TabsWidth - 2, rightX = 810 - g.L() - g.TabsWidth + 2;
  EXPECT_EQ(shot.pixelColor(leftX, g.TabRowY(1) + 8), FromStored(0x008080));
  EXPECT_EQ(shot.pixelColor(rightX + 4, g.TabRowY(1) + 30), QColor(o.nb.BookImage().pixel(rightX + 4, g.TabRowY(1) + 30)));
  EXPECT_EQ(shot.pixelColor(rightX + 4, g.TabRowY(2) + 8), FromStored(0xFF8000));
  EXPECT_EQ(shot.pixelColor(rightX + 4, g.TabRowY(7) + 74), FromStored(0x808040));
  // Tabs after the current page lie under the page's shadow at their attached edge.
  EXPECT_EQ(shot.pixelColor(rightX, g.TabRowY(7) + 74).red(), 64 - o.nb.PagesTabs().ShadowIntensity);
  // Both halves are white pages.
  EXPECT_EQ(shot.pixelColor(200, 300), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(600, 300), QColor(Qt::white));
  // A ninth page brings the scroll buttons, which take the bottom of the tab columns.
  o.nb.PagesTabsList().Add("Dialmoor");
  o.nb.SetTabIndex(2);
  EXPECT_EQ(o.nb.TabHeight(), (560 - 2 * g.T() - 18) / 7 + 8);
  EXPECT_TRUE(o.nb.ScrollButton(TNoteBookGeometry::TScrollButton::RightNext)->isVisible());
  shots.Save(o.nb.grab().toImage().copy(690, 440, 120, 120).scaled(480, 480), "notebook_scroll_x4");
}

TEST(TabScreenshotsTest, ClosedCover) {
  TShotFolder shots;
  TOrganizerNoteBook o;
  o.nb.show();
  ASSERT_EQ(o.nb.TabIndex(), 0);
  const QImage shot = o.nb.grab().toImage();
  shots.Save(shot, "notebook_cover");
  const TNoteBookGeometry g = o.nb.Geometry();
  EXPECT_EQ(g.CoverWidth(), (810 - 40) / 2);
  EXPECT_EQ(shot.pixel(5, 5), o.nb.Cover().BackgroundBmp.pixel(5, 5));  // marble around the cover
}

TEST(TabScreenshotsTest, FlatFastMode) {
  TShotFolder shots;
  TOrganizerNoteBook o;
  o.nb.SetSpeedMode(true);
  o.nb.SetTabIndex(2);
  o.nb.show();
  const QImage shot = o.nb.grab().toImage();
  shots.Save(shot, "notebook_speed");
  EXPECT_EQ(shot.pixelColor(5, 5), o.nb.Cover().BackgroundColor);   // no texture
  EXPECT_EQ(shot.pixelColor(22, 300), FromStored(0x408000));         // flat cover colour
}

TEST(TabScreenshotsTest, LetterStripsBesideTheContactsPage) {
  TShotFolder shots;
  TOrganizerNoteBook o;
  o.nb.SetTabIndex(4);
  TPageTabCtrl* page = o.nb.GetPage(4);
  const QRect area = o.nb.Geometry().PageRect();
  TAlphaTabs left(page), right(page);
  TAlphaTabsData leftLook = left.AlphaTabs();
  leftLook.Position = TTabPosition::taRight;
  leftLook.BackgroundColor = FromStored(0xC08080);  // the page before's tab colour
  left.SetAlphaTabs(leftLook);
  left.SetMode(TAlphaTabMode::moLower);
  left.SetCorrection(true);
  TAlphaTabsData rightLook = right.AlphaTabs();
  rightLook.Position = TTabPosition::taLeft;
  rightLook.BackgroundColor = FromStored(0x0080FF);  // this page's tab colour
  right.SetAlphaTabs(rightLook);
  right.SetMode(TAlphaTabMode::moUpper);
  left.setGeometry(6, 20, 25, area.height() - 40);
  right.setGeometry(area.width() - 31, 20, 25, area.height() - 40);
  left.SetTabIndex(5);
  right.SetTabIndex(5);
  QLabel cards("Contacts beginning with E", page);
  cards.move(60, 40);
  o.nb.show();
  left.show();
  right.show();
  const QImage shot = o.nb.grab().toImage();
  shots.Save(shot, "notebook_letters");
  shots.Save(left.grab().toImage().scaled(75, left.height() * 3), "letters_left_x3");
  shots.Save(right.grab().toImage().scaled(75, right.height() * 3), "letters_right_x3");
  // The left strip shows A..D (D selected), the right strip E (selected) and the rest; the
  // room the other strip's letters leave shows each strip's background.
  const int pitch = right.Pitch();
  EXPECT_EQ(right.Geometry().TabOffset(5), 4 * (pitch - 1));
  const QImage right_shot = right.grab().toImage(), left_shot = left.grab().toImage();
  EXPECT_EQ(right_shot.pixelColor(12, right.Geometry().TabOffset(5) / 2), FromStored(0x0080FF));
  EXPECT_EQ(left_shot.pixelColor(12, left.height() - 10), FromStored(0xC08080));
  EXPECT_NE(right_shot.pixelColor(12, right.Geometry().TabOffset(5) + pitch / 2),
            FromStored(0x0080FF));
}

TEST(TabScreenshotsTest, Artwork) {
  TShotFolder shots;
  struct Art { const char* name; QSize size; };
  const Art art[] = {{"Marble_", QSize(128, 128)}, {"Wood_", QSize(96, 96)}, {"LeftCurl_", QSize(13, 17)},
                     {"RightCurl_", QSize(14, 17)}, {"vnextbtn_", QSize(5, 5)}, {"vpriorbtn_", QSize(5, 5)}};
  for (const Art& a : art) {
    const QImage image = TabResourceBitmap(a.name);
    EXPECT_EQ(image.size(), a.size) << a.name;
    const int scale = a.size.width() < 20 ? 10 : 2;
    shots.Save(image.scaled(a.size * scale), std::string("art_") + a.name);
  }
  EXPECT_TRUE(TabResourceBitmap("NoSuch_").isNull());
  for (const char* cursor : {"TopHand_T", "RightHand_T", "LeftHand_T"}) {
    const TCursorArt c = TabResourceCursor(cursor);
    EXPECT_EQ(c.Image.size(), QSize(32, 32)) << cursor;
    EXPECT_NE(qAlpha(c.Image.pixel(c.HotSpot)) + qAlpha(c.Image.pixel(c.HotSpot + QPoint(0, 1))) +
                  qAlpha(c.Image.pixel(c.HotSpot - QPoint(1, 0))), 0) << cursor;  // the tip is drawn
    shots.Save(c.Image.scaled(128, 128), std::string("art_") + cursor);
  }
  // Textures tile without seams: opposite edges are neighbours in value.
  const QImage marble = TabResourceBitmap("Marble_");
  int jump = 0;
  for (int y = 0; y < 128; ++y) jump = std::max(jump, std::abs(qRed(marble.pixel(0, y)) - qRed(marble.pixel(127, y))));
  EXPECT_LT(jump, 60);
}

}  // namespace
