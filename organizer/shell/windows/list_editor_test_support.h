// Test support for the list editors: the texts of a list, keys and typing as a user sends
// them to the list or to its running in-place editor, and what a picture of the window shows
// of the list.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "platform/gui/edit_list_box.h"
#include "platform/gui/screenshot_test_util.h"

namespace list_editor_test {

inline std::vector<std::string> ListTexts(const TEditListBox& list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.count(); ++i) texts.push_back(list.item(i)->text().toStdString());
  return texts;
}

// A key to the in-place editor while one runs, else to the list; then the queued work runs.
inline void Key(TEditListBox& list, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
  QWidget* target = list.Editing() ? static_cast<QWidget*>(list.Editor()) : &list;
  QTest::keyClick(target, key, mods);
  QApplication::processEvents();
}

// Replaces the text of the running in-place editor by typing text.
inline void Type(TEditListBox& list, const char* text) {
  QLineEdit* editor = list.Editor();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, text);
}

// Checks a picture shot of window: every row of list shows text and nothing is drawn below the
// last one; returns which rows are highlighted (their colour is not the list's paper).
inline std::vector<bool> ExpectRowsShown(const QImage& shot, QWidget& window, TEditListBox& list) {
  std::vector<bool> highlighted;
  QWidget* view = list.viewport();
  const QPoint at = view->mapTo(&window, QPoint(0, 0));
  const QColor paper = shot.pixelColor(at + QPoint(view->width() - 2, view->height() - 2));
  QRect r;
  for (int row = 0; row < list.count(); ++row) {
    r = list.visualItemRect(list.item(row)).translated(at);
    const QColor back = shot.pixelColor(r.right() - 1, r.center().y());
    EXPECT_FALSE(InkBounds(shot, r, back).isEmpty()) << "row " << row << " shows its text";
    highlighted.push_back(back != paper);
  }
  const QRect below(at.x(), r.isNull() ? at.y() : r.bottom() + 1, view->width(), 60);
  EXPECT_TRUE(InkBounds(shot, below, paper).isEmpty()) << "nothing below the last row";
  return highlighted;
}

}  // namespace list_editor_test
