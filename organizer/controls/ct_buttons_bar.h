// TKWCTButtonsBar: a custom-drawn strip of push buttons that shares the alphabet out among
// as many buttons as fit, with an optional first "123" button. A click reports the button
// and, when a card table is linked, selects the first card at or after the button's first
// letter.
#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "organizer/controls/contacts_table.h"

enum class TKWCTBarAlignment { baHorizontal, baVertical };

class TKWCTButtonsBar : public QWidget {
  Q_OBJECT

 public:
  // One laid-out button.
  struct TButton {
    QRect rect;
    std::string caption;
  };

  explicit TKWCTButtonsBar(QWidget* parent = nullptr);

  // Captions of k letter buttons sharing "a".."z" (k from 1 to 26; each at least one
  // letter): "a", "ab", "abc" or "a-e".
  static std::vector<std::string> LetterCaptions(int k);
  // Button rectangles along the bar for a client area: at least two, at most max_buttons,
  // as many as fit.
  static std::vector<QRect> LayoutRects(TKWCTBarAlignment alignment, QSize client, int button_width,
                                        int button_height, int border_width, int max_buttons);

  TKWCTBarAlignment BarAlignment() const { return bar_alignment_; }
  void SetBarAlignment(TKWCTBarAlignment value);
  int ButtonWidth() const { return button_width_; }
  // Raised to 6 when smaller.
  void SetButtonWidth(int value);
  int ButtonHeight() const { return button_height_; }
  // Raised to 6 when smaller.
  void SetButtonHeight(int value);
  int BorderWidth() const { return border_width_; }
  // Raised to 0 when negative.
  void SetBorderWidth(int value);
  QColor ButtonColor() const { return button_color_; }
  void SetButtonColor(const QColor& value);
  bool Show123Button() const { return show_123_button_; }
  void SetShow123Button(bool value);
  // The linked table (not owned; forgotten when it is destroyed).
  TKWContactsTable* ContactsTable() const { return contacts_table_.data(); }
  void SetContactsTable(TKWContactsTable* table) { contacts_table_ = table; }

  // Lays the buttons out for the current size and settings.
  void LayoutButtons();
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  // REQUIRES: 0 <= index < ButtonCount().
  const TButton& Button(int index) const { return buttons_[static_cast<size_t>(index)]; }

 signals:
  void OnButtonClick(int button_index, const QString& button_caption);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void DrawButton(QPainter& painter, int index, bool pressed);
  void SetPressedLook(bool pressed);

  std::vector<TButton> buttons_;  // at most 27
  bool tracking_ = false;         // a left press started on a button
  int tracked_ = -1;              // index of that button
  bool pressed_look_ = false;     // the tracked button is drawn pressed
  TKWCTBarAlignment bar_alignment_ = TKWCTBarAlignment::baVertical;
  int button_width_ = 30;
  int button_height_ = 20;
  int border_width_ = 5;
  QColor button_color_;
  bool show_123_button_ = true;
  QPointer<TKWContactsTable> contacts_table_;  // not owned
};
