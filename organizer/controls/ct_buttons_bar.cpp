// The alphabet button bar beside the contacts card table: lays its buttons out along its
// length, shares the letters among them, paints raised and pressed buttons and tracks a
// click. Talks to the card table only through TKWContactsTable::SelectByLetter.
#include "organizer/controls/ct_buttons_bar.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "platform/gui/canvas.h"
#include "platform/gui/property.h"

// Size and layout changes rebuild the whole button list in LayoutButtons: rectangles first, then a
// caption for each. Painting and hit tests read that list by index. Press, move and release share
// the tracking flag, the tracked index and the pressed look, so a rebuild has to reset them along
// with the list. A click is a release while the tracked button still looks pressed; it goes out as
// a signal first and to the linked table second.
std::vector<std::string> TKWCTButtonsBar::LetterCaptions(int k) {
  std::vector<std::string> captions;
  if (k <= 0) return captions;
  // The step is held as a 32-bit float: its rounding decides some borders (12 buttons give
  // "rst" then "uv"). j x step is exact in a double; rounding is to the nearest, ties even.
  const float step = 26.0f / static_cast<float>(k);
  // Gives the code of button j's first letter, 97 being 'a'. With k = 4 the step is 6.5: j = 1
  // gives 103.5, rounded to the even 104 'h', and j = 3 gives 116.5, rounded to 116 't', hence
  // a-g, h-m, n-s, t-z.
  auto code = [step](int j) {
    return static_cast<int>(std::nearbyint(static_cast<double>(j) * static_cast<double>(step) + 97.0));
  };
  for (int j = 0; j < k; ++j) {
    const char lo = static_cast<char>(code(j));
    // A button ends one letter before the next begins, so no letter is lost or repeated; code(k)
    // is 123, which ends the last one at 'z'.
    const char hi = static_cast<char>(code(j + 1) - 1);
    std::string caption(1, lo);
    if (hi == lo + 1) {
      caption += hi;
    } else if (hi == lo + 2) {
      caption += static_cast<char>(lo + 1);
      caption += hi;
    } else if (hi > lo + 2) {
      caption += '-';
      caption += hi;
    }
    captions.push_back(caption);
  }
  return captions;
}

std::vector<QRect> TKWCTButtonsBar::LayoutRects(TKWCTBarAlignment alignment, QSize client,
                                                int button_width, int button_height,
                                                int border_width, int max_buttons) {
  std::vector<QRect> rects;
  const bool vertical = alignment == TKWCTBarAlignment::baVertical;
  const int length = vertical ? client.height() : client.width();
  const int size = vertical ? button_height : button_width;
  int at = border_width;
  // The strict comparison leaves out a button that would just fit: with size 20 and border 2 the
  // third starts at 46 and needs a length above 68. The second condition adds two buttons even to
  // a bar too short for them, which leaves one for letters beside "123".
  while ((length > at + size + border_width && static_cast<int>(rects.size()) < max_buttons) ||
         rects.size() < 2) {
    if (vertical)
      rects.emplace_back(border_width, at, client.width() - 2 * border_width, button_height);
    else
      rects.emplace_back(at, border_width, button_width, client.height() - 2 * border_width);
    at += size + border_width;
  }
  return rects;
}

TKWCTButtonsBar::TKWCTButtonsBar(QWidget* parent)
    : QWidget(parent), button_color_(palette().color(QPalette::Button)) {
  resize(60, 160);
  // A hidden widget gets its resize event only when it is shown, so the list is built here for use
  // before that.
  LayoutButtons();
}

void TKWCTButtonsBar::SetBarAlignment(TKWCTBarAlignment value) {
  if (StoreChanged(bar_alignment_, value)) LayoutButtons();
}

void TKWCTButtonsBar::SetButtonWidth(int value) {
  value = std::max(value, 6);
  if (StoreChanged(button_width_, value)) LayoutButtons();
}

void TKWCTButtonsBar::SetButtonHeight(int value) {
  value = std::max(value, 6);
  if (StoreChanged(button_height_, value)) LayoutButtons();
}

void TKWCTButtonsBar::SetBorderWidth(int value) {
  value = std::max(value, 0);
  if (StoreChanged(border_width_, value)) LayoutButtons();
}

void TKWCTButtonsBar::SetButtonColor(const QColor& value) {
  if (StoreChanged(button_color_, value)) update();
}

void TKWCTButtonsBar::SetShow123Button(bool value) {
  if (StoreChanged(show_123_button_, value)) LayoutButtons();
}

void TKWCTButtonsBar::LayoutButtons() {
  const std::vector<QRect> rects =
      LayoutRects(bar_alignment_, size(), button_width_, button_height_, border_width_,
                  show_123_button_ ? 27 : 26);
  const int first_letter = show_123_button_ ? 1 : 0;
  // The count stays within 1 to 26, since there are at least two rectangles and at most 26 besides
  // "123".
  const std::vector<std::string> letters =
      LetterCaptions(static_cast<int>(rects.size()) - first_letter);
  buttons_.clear();
  for (size_t i = 0; i < rects.size(); ++i) {
    const std::string caption =
        static_cast<int>(i) < first_letter ? "123" : letters[i - static_cast<size_t>(first_letter)];
    buttons_.push_back(TButton{rects[i], caption});
  }
  // Indexes into the old list no longer hold, so a press in progress is dropped and its release
  // will not click.
  tracking_ = false;
  tracked_ = -1;
  pressed_look_ = false;
  update();
}

void TKWCTButtonsBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutButtons();
}

void TKWCTButtonsBar::DrawButton(QPainter& painter, int index, bool pressed) {
  const TButton& button = Button(index);
  QRect r = button.rect;
  painter.fillRect(r, button_color_);
  const QColor light = palette().color(QPalette::Light);
  const QColor shadow = palette().color(QPalette::Dark);
  if (pressed)
    DrawFrame(painter, r, shadow, light);
  else
    DrawFrame(painter, r, light, shadow);
  r.adjust(2, 2, -2, -2);
  if (pressed) r.translate(2, 2);
  painter.setPen(palette().color(QPalette::ButtonText));
  painter.setFont(font());
  painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(button.caption));
}

void TKWCTButtonsBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  for (int i = 0; i < ButtonCount(); ++i)
    DrawButton(painter, i, tracking_ && i == tracked_ && pressed_look_);
}

// Needs tracked_ to be set: a press stores the index before calling this, and a release clears it
// afterwards.
void TKWCTButtonsBar::SetPressedLook(bool pressed) {
  if (pressed == pressed_look_) return;
  pressed_look_ = pressed;
  if (tracked_ >= 0) update(Button(tracked_).rect);
}

void TKWCTButtonsBar::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  for (int i = 0; i < ButtonCount(); ++i) {
    if (Button(i).rect.contains(pos)) {
      tracking_ = true;
      tracked_ = i;
      SetPressedLook(true);
      return;
    }
  }
}

void TKWCTButtonsBar::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  if (!tracking_) return;
  // Leaving the button only lifts it; tracking goes on, so coming back presses it again.
  SetPressedLook(Button(tracked_).rect.contains(event->position().toPoint()));
}

void TKWCTButtonsBar::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (!tracking_) return;
  // The press is read and reset before the signal, so a slot that changes the bar finds no
  // tracking in progress.
  const int index = tracked_;
  const bool clicked = pressed_look_;
  SetPressedLook(false);
  tracking_ = false;
  tracked_ = -1;
  if (!clicked) return;
  // A copy, because a slot may rebuild buttons_ and destroy the original.
  const std::string caption = Button(index).caption;
  emit OnButtonClick(index, QString::fromStdString(caption));
  // The first character stands for the group, 'h' for "h-m" and '1' for "123". The pointer is
  // tested after the signal, as a slot may have unlinked or destroyed the table.
  if (contacts_table_) contacts_table_->SelectByLetter(caption[0]);
}
