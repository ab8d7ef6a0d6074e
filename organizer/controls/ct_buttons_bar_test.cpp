// The alphabet button bar: letter captions, layout, click tracking, the link to a card
// table, and a screenshot of a vertical bar.
#include "organizer/controls/ct_buttons_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/screenshot_test_util.h"

namespace {

// Checks the static caption and layout functions on their own, the widget after resizes and
// setters, and clicks made of synthetic mouse events sent straight to the bar, so no real pointer
// is needed. Button counts and captions follow from the bar's size, border and button size;
// changing one of these in a test changes which button an index means. A bar resized while hidden
// needs a later setter or show to lay its buttons out again.
void SendMouse(QWidget* target, QEvent::Type type, QPoint pos) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  // The held buttons are those after the event, so a release carries none while a move during a
  // drag still carries the left one.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, held,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
  return out;
}

std::vector<std::string> Captions(const TKWCTButtonsBar& bar) {
  std::vector<std::string> out;
  for (int i = 0; i < bar.ButtonCount(); ++i) out.push_back(bar.Button(i).caption);
  return out;
}

}  // namespace

// Entry k - 1 holds the captions for k buttons. For k = 14 the step is about 1.857: button 3
// starts at 102.57, rounded to 103 'g', and button 4 at 104.43, rounded to 104 'h', which leaves
// "g" alone.
TEST(CTButtonsBarCaptions, EveryButtonCountFromOneTo26) {
  const char* expected[] = {
      "a-z",
      "a-m n-z",
      "a-i j-q r-z",
      "a-g h-m n-s t-z",
      "a-e f-j k-p q-u v-z",
      "a-d e-i j-m n-q r-v w-z",
      "a-d efg h-k l-o p-s tuv w-z",
      "abc d-g hij klm nop qrs t-w xyz",
      "abc def ghi jkl mn opq rst uvw xyz",
      "abc de fgh ij klm nop qr stu vw xyz",
      "ab cde fg hi jkl mn opq rs tu vwx yz",
      "ab cd efg hi jk lm no pq rst uv wx yz",  // 32-bit step: rst and uv, not rs and tuv
      "ab cd ef gh ij kl mn op qr st uv wx yz",
      "ab cd ef g hi jk lm no pq rs t uv wx yz",
      "ab c de fg hi j kl mn op q rs tu vw x yz",
      "ab c de fg h ij k lm no p qr s tu vw x yz",
      "ab c de f gh i jk l mn o pq r st u vw x yz",
      "a bc d ef g hi j kl m n op q rs t uv w xy z",
      "a bc d e fg h ij k l mn o p qr s tu v w xy z",
      "a bc d e f gh i j kl m n op q r s tu v w xy z",
      "a b cd e f g hi j k l mn o p q rs t u v wx y z",
      "a b cd e f g h i jk l m n o pq r s t u v wx y z",
      "a b c de f g h i j k l mn o p q r s t u vw x y z",
      "a b c d e fg h i j k l m n o p q r st u v w x y z",
      "a b c d e f g h i j k l mn o p q r s t u v w x y z",
      "a b c d e f g h i j k l m n o p q r s t u v w x y z",
  };
  for (int k = 1; k <= 26; ++k) {
    const std::vector<std::string> captions = TKWCTButtonsBar::LetterCaptions(k);
    ASSERT_EQ(static_cast<int>(captions.size()), k);
    EXPECT_EQ(Joined(captions), expected[k - 1]) << k << " buttons";
    // The buttons share a..z without gap or overlap.
    char next = 'a';
    for (const std::string& caption : captions) {
      EXPECT_EQ(caption.front(), next) << k << " buttons, " << caption;
      // The last character is the group's last letter in each caption form, "a-g" as well as
      // "efg", so next is where the following caption must start.
      next = static_cast<char>(caption.back() + 1);
    }
    EXPECT_EQ(next, 'z' + 1) << k << " buttons";
  }
}

TEST(CTButtonsBarLayout, ButtonsFitTheBar) {
  struct Case {
    const char* name;
    TKWCTBarAlignment alignment;
    QSize client;
    bool show_123;
    int count;
  };
  // Down the bar a button takes 20 + 2: the 16th starts at 332 and needs more than 354 of the 361,
  // a 17th would need more than 376. Across, the step is 32 and the sixth needs more than 194 of
  // the 200. Height 10 meets the minimum of two, height 2000 the maximum.
  const Case cases[] = {
      {"vertical 361 high", TKWCTBarAlignment::baVertical, {40, 361}, true, 16},
      {"too small for any", TKWCTBarAlignment::baVertical, {40, 10}, true, 2},
      {"tall: 27 with 123", TKWCTBarAlignment::baVertical, {40, 2000}, true, 27},
      {"tall: 26 without 123", TKWCTBarAlignment::baVertical, {40, 2000}, false, 26},
      {"horizontal", TKWCTBarAlignment::baHorizontal, {200, 30}, true, 6},
  };
  for (const Case& c : cases) {
    TKWCTButtonsBar bar;
    bar.resize(c.client);
    // Comes after the resize because a hidden bar gets no resize event yet; the change from the
    // default 5 lays the buttons out for the new size.
    bar.SetBorderWidth(2);
    bar.SetBarAlignment(c.alignment);
    bar.SetShow123Button(c.show_123);
    EXPECT_EQ(bar.ButtonCount(), c.count) << c.name;
    EXPECT_EQ(bar.Button(0).caption == "123", c.show_123) << c.name;
  }

  TKWCTButtonsBar bar;
  bar.resize(40, 361);
  bar.SetBorderWidth(2);
  EXPECT_EQ(Joined(Captions(bar)), "123 ab c de fg hi j kl mn op q rs tu vw x yz");
  // The top is 2 + 20 + 2 = 24, and the width is 40 less a border of 2 on either side.
  EXPECT_EQ(bar.Button(1).rect, QRect(2, 24, 36, 20));

  const std::vector<QRect> across = TKWCTButtonsBar::LayoutRects(
      TKWCTBarAlignment::baHorizontal, QSize(200, 30), 30, 20, 2, 27);
  ASSERT_EQ(across.size(), 6u);
  EXPECT_EQ(across[1], QRect(34, 2, 30, 26));
}

TEST(CTButtonsBarLayout, SettersClampTheirValues) {
  TKWCTButtonsBar bar;
  bar.SetButtonWidth(1);
  bar.SetButtonHeight(-3);
  bar.SetBorderWidth(-1);
  EXPECT_EQ(bar.ButtonWidth(), 6);
  EXPECT_EQ(bar.ButtonHeight(), 6);
  EXPECT_EQ(bar.BorderWidth(), 0);
}

TEST(CTButtonsBarClick, TrackingAndTheLinkedTable) {
  TKWContactsTable table;
  table.SetSorted(true);
  for (const char* caption : {"Adams", "Garcia", "Hill", "Moss", "Young"}) table.Items().Add(caption);
  TKWCTButtonsBar bar;
  bar.resize(40, 145);  // "123", "a-g", "h-m", "n-s", "t-z"
  // Showing the bar delivers the pending resize event and so the layout for height 145: with the
  // default border 5, a fifth button needs more than 130 and a sixth more than 155.
  bar.show();
  bar.SetContactsTable(&table);
  ASSERT_EQ(Joined(Captions(bar)), "123 a-g h-m n-s t-z");
  std::vector<std::string> clicks;
  QObject::connect(&bar, &TKWCTButtonsBar::OnButtonClick, [&clicks](int index, const QString& caption) {
    clicks.push_back(std::to_string(index) + " " + caption.toStdString());
  });
  const QPoint on_hm = bar.Button(2).rect.center();
  // Two pixels below the button lies in the gap of 5 before the next one, so no other button is
  // under the pointer.
  const QPoint outside(bar.width() - 1, bar.Button(2).rect.bottom() + 2);

  // Press, leave and release outside: nothing.
  SendMouse(&bar, QEvent::MouseButtonPress, on_hm);
  SendMouse(&bar, QEvent::MouseMove, outside);
  SendMouse(&bar, QEvent::MouseButtonRelease, outside);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(table.Selected(), nullptr);

  // Press, leave, come back and release: a click that selects the first card from H on.
  SendMouse(&bar, QEvent::MouseButtonPress, on_hm);
  SendMouse(&bar, QEvent::MouseMove, outside);
  SendMouse(&bar, QEvent::MouseMove, on_hm);
  SendMouse(&bar, QEvent::MouseButtonRelease, on_hm);
  EXPECT_EQ(clicks, std::vector<std::string>{"2 h-m"});
  ASSERT_NE(table.Selected(), nullptr);
  EXPECT_EQ(table.Selected()->Caption(), "Hill");

  // "123" passes the digit 1: the first card.
  SendMouse(&bar, QEvent::MouseButtonPress, bar.Button(0).rect.center());
  SendMouse(&bar, QEvent::MouseButtonRelease, bar.Button(0).rect.center());
  // Hill was selected before, so this also shows the selection moving back.
  EXPECT_EQ(table.Selected()->Caption(), "Adams");
}

TEST(CTButtonsBarClick, ForgetsADestroyedTable) {
  TKWCTButtonsBar bar;
  auto table = std::make_unique<TKWContactsTable>();
  bar.SetContactsTable(table.get());
  table.reset();
  EXPECT_EQ(bar.ContactsTable(), nullptr);
  // The bar still has the layout from its constructor, and that holds at least two buttons. The
  // release must get past the null link without touching a table.
  SendMouse(&bar, QEvent::MouseButtonPress, bar.Button(1).rect.center());
  SendMouse(&bar, QEvent::MouseButtonRelease, bar.Button(1).rect.center());
}

// Every button is raised (light top left, dark bottom right) with its caption in the middle;
// the button held down is sunken.
TEST(CTButtonsBarScreenshot, VerticalBar) {
  TKWCTButtonsBar bar;
  bar.resize(44, 361);
  // At this size there are 16 buttons and index 5 is "hi". No release follows the press below, so
  // that button stays tracked and is painted pressed in the shot.
  bar.SetBorderWidth(2);
  bar.show();
  // Show the h-m button held down in the picture.
  SendMouse(&bar, QEvent::MouseButtonPress, bar.Button(5).rect.center());
  TShotFolder shots;
  const QImage shot = shots.Shoot(bar, "cards_letter_bar");
  // Three times enlarged, to judge the bevels.
  shots.Save(shot.scaled(shot.size() * 3), "cards_letter_bar_x3");
  for (int i = 0; i < bar.ButtonCount(); ++i) {
    const QRect r = bar.Button(i).rect;
    // Both samples lie at mid height on the outermost columns of the button; QRect::right() is
    // already the last column inside.
    const int top_left = qGray(shot.pixel(r.left(), r.top() + r.height() / 2));
    const int bottom_right = qGray(shot.pixel(r.right(), r.top() + r.height() / 2));
    if (i == 5)
      EXPECT_LT(top_left, bottom_right) << "held button " << bar.Button(i).caption;
    else
      EXPECT_GT(top_left, bottom_right) << "button " << bar.Button(i).caption;
    // Three pixels in is past the bevel and clear of the centred caption, which gives the plain
    // face colour to tell the ink from.
    const QColor face = shot.pixelColor(r.left() + 3, r.top() + 3);
    const QRect ink = InkBounds(shot, r.adjusted(3, 3, -3, -3), face);
    EXPECT_FALSE(ink.isEmpty()) << bar.Button(i).caption;
    // The tolerance also covers the held button, whose caption is drawn 2 pixels further right.
    EXPECT_NEAR(ink.center().x(), r.center().x(), 2) << bar.Button(i).caption;
  }
}
