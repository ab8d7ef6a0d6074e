// Test support for windows: clicking a radio button or check box the way a user does, and
// scripting the modal window that opens next, and noticing one that opens unasked.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace gui_test {

// Clicks a radio button or check box on its indicator (a click beyond its text would miss
// it: the button is often wider than its text).
inline void ClickIndicator(QAbstractButton* button) {
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}
inline void ClickRadio(QRadioButton* button) { ClickIndicator(button); }

// Runs act on the modal window of type Window that opens next, then closes it with Cancel
// when act left it open.
template <typename Window>
void OnNextModal(std::function<void(Window&)> act) {
  QTimer::singleShot(0, [act] {
    auto* window = dynamic_cast<Window*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    act(*window);
    if (window->isVisible()) window->reject();
  });
}

// Runs act and tells whether a modal window opened meanwhile (it is closed at once).
inline bool OpensAWindow(const std::function<void()>& act) {
  bool opened = false;
  QTimer::singleShot(0, [&opened] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      opened = true;
      modal->close();
    }
  });
  act();
  QApplication::processEvents();
  return opened;
}

}  // namespace gui_test
