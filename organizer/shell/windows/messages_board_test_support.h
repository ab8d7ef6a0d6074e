// Test support for the My Messages and Where Am I windows: an organizer database with its
// users and a logged-in user, a main window to centre on, a clock the test moves, answered
// message boxes, and what a list and a picture of it show.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QTest>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "organizer/shell/core/image_list.h"
#include "organizer/shell/core/messages_board_test_support.h"
#include "organizer/shell/windows/shared_list_window.h"
#include "platform/core/ini_file.h"
#include "platform/gui/gui_test_support.h"
#include "platform/gui/message_catcher.h"
#include "platform/gui/screenshot_test_util.h"

namespace board_test {

inline const TDateTime kNow = EncodeDate(2026, 3, 10) + EncodeTime(12, 0, 0, 0);
inline const TDateTime kMinute = 1.0 / 1440;

class TListWindowTest : public ::testing::Test {
 protected:
  TListWindowTest() : messages([this](const std::string&, TMsgDlgType, int) { return answer; }) {
    AddUsers(db.module);
    main.setGeometry(100, 100, 800, 500);
    Globals.MainWindowHandle = &main;
  }

  // Gives window the test's clock and shows it.
  void Open(TSharedListWindow& window) {
    window.NowValue = [this] { return now; };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  std::string Section(const std::string& own) const { return std::to_string(int(kAnn)) + " - " + own; }
  TIniFile Settings() const { return TIniFile(Globals.SettingsFile); }

  shell_test::TOrganizerDatabase db{kAnn};
  QWidget main;
  TDateTime now = kNow;
  int answer = mrYes;
  MessageCatcher messages;
};

// The texts of every row of list, its columns joined by " | ".
inline std::vector<std::string> Rows(const QTreeWidget& list) {
  std::vector<std::string> rows;
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list.topLevelItem(i);
    rows.push_back((item->text(0) + " | " + item->text(1) + " | " + item->text(2)).toStdString());
  }
  return rows;
}

// icon shows picture image of ImageList1 (-1: no picture).
inline bool ShowsImage(const QIcon& icon, int image) {
  if (image < 0) return icon.isNull();
  return !icon.isNull() &&
         icon.pixmap(16, 16).toImage() == ImageList1().Icon(image).pixmap(16, 16).toImage();
}

// Clicks the header of column as a user does.
inline void ClickHeader(QTreeWidget& list, int column) {
  QHeaderView* header = list.header();
  const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// Clicks row of list (selecting it) as a user does; a double click when twice is set.
inline void ClickRow(QTreeWidget& list, int row, bool twice = false) {
  const QRect r = list.visualItemRect(list.topLevelItem(row));
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, r.center());
  if (twice) QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, r.center());
}

// Checks a picture shot of window: every cell of list's rows shows something and nothing is
// drawn below the last row; returns which rows are highlighted.
inline std::vector<bool> ExpectRowsShown(const QImage& shot, QWidget& window, QTreeWidget& list) {
  std::vector<bool> highlighted;
  QWidget* view = list.viewport();
  const QPoint at = view->mapTo(&window, QPoint(0, 0));
  const QColor paper = shot.pixelColor(at + QPoint(view->width() - 2, view->height() - 2));
  QRect row_rect;
  for (int row = 0; row < list.topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = list.topLevelItem(row);
    row_rect = list.visualItemRect(item).translated(at);
    // The end of the first cell, past the short names.
    const QRect first = list.visualRect(list.indexFromItem(item, 0)).translated(at);
    const QColor back = shot.pixelColor(first.right() - 4, first.center().y());
    for (int column = 0; column < 3; ++column) {
      const QRect cell = list.visualRect(list.indexFromItem(item, column)).translated(at).adjusted(2, 2, -3, -3);
      EXPECT_FALSE(InkBounds(shot, cell, back).isEmpty()) << "row " << row << " column " << column;
    }
    highlighted.push_back(back != paper);
  }
  const QRect below(at.x(), row_rect.isNull() ? at.y() : row_rect.bottom() + 2, view->width() - 4, 40);
  EXPECT_TRUE(InkBounds(shot, below & QRect(at, view->size()), paper).isEmpty())
      << "nothing below the last row";
  return highlighted;
}

}  // namespace board_test
