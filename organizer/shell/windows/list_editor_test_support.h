// Test support for the list editors: the texts of a list, and keys and typing as a user sends
// them to the list or to its running in-place editor.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "platform/gui/edit_list_box.h"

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

}  // namespace list_editor_test
