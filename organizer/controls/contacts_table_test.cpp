// The card table widget: layout arithmetic, hit tests, keyboard and mouse, scrolling,
// in-place editing, selection by letter, painting (checked by pixels and by looking at
// screenshots saved under /tmp).
#include "organizer/controls/contacts_table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <string>
#include <vector>

#include "organizer/controls/contacts_table_layout.h"
#include "platform/gui/colors.h"
#include "platform/gui/screenshot_test_util.h"

namespace {

// Delivers the event straight to the target and returns once it has been handled, so a test can
// check the result on the next line. Positions are in the target's own coordinates, which is why
// the tests pass the viewport and client positions.
void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button) {
  // Only a press or a double click reports its button as held. A move reports none, whichever
  // button the caller passes, so a drag in these tests rests on the press that was sent before it.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                : type == QEvent::MouseMove        ? Qt::MouseButtons()
                                                                   : Qt::MouseButtons(button);
  QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)),
                    type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// Sends a press with no text and no release. That is enough for arrows, Return and Escape, but it
// types nothing into an editor; a test that needs a typed character builds its own event with
// text.
void SendKey(QWidget* target, int key) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// A shown table whose client area (the viewport) has the given size.
void SetClientSize(TKWContactsTable& table, int width, int height) {
  table.show();
  table.resize(width, height);
  const QSize client = table.viewport()->size();
  // The first resize sets the outer size, which includes the frame. Adding the shortfall corrects
  // it: for a wanted width of 200 and a viewport of 198, the outer width becomes 400 - 198 = 202.
  table.resize(2 * width - client.width(), 2 * height - client.height());
  // Fails if the frame takes a different amount after the second resize. A fatal failure inside a
  // helper leaves only the helper, so the calling test would still go on.
  ASSERT_EQ(table.viewport()->size(), QSize(width, height));
}

// Cards whose height is their Data (through OnItemHeight).
void UseDataAsHeight(TKWContactsTable& table) {
  table.SetCustomDrawing(true);
  // The tests call this before they add cards, so the heights are already known when the first
  // card is laid out. The lambda captures nothing and can therefore stay connected after this
  // helper has returned.
  QObject::connect(&table, &TKWContactsTable::OnItemHeight,
                   [](const TKWContactsTableItem* item, int& height) { height = item->Data(); });
}

// With custom heights the cards draw themselves plainly, so screenshots still show text.
void AddCards(TKWContactsTable& table, const std::vector<int>& heights) {
  table.Items().BeginUpdate();
  // Captions count from 0 like the indexes, so heights[2] belongs to "Card 2". The event log test
  // relies on these names.
  for (size_t i = 0; i < heights.size(); ++i)
    table.Items().AddItem("Card " + std::to_string(i), heights[i]);
  table.Items().EndUpdate();
}

// Copies the lines into a plain vector, which can be compared in one step and is printed in full
// when the check fails.
std::vector<std::string> Lines(const TKWContactsTableItem& item) {
  std::vector<std::string> out;
  for (int i = 0; i < item.SubItems().Count(); ++i) out.push_back(item.SubItems()[i]);
  return out;
}

void Activate(QWidget& widget) {
  widget.show();
  widget.activateWindow();
  // Showing and activating a window takes effect through events. They are run here so that a later
  // setFocus finds an active window.
  QApplication::processEvents();
}

}  // namespace

// ---- layout arithmetic ----

TEST(ContactsTableLayout, ArrangeCardsFillsColumnsTopToBottom) {
  // The border is 6 in every case, so with a client height of 200 a card may end at 194 at the
  // latest. For heights 80, 80, 30 the tops are 6 and 92; the third card would end at 178 + 30 =
  // 208 and moves to column 1.
  struct Case {
    const char* name;
    std::vector<int> heights;
    int client_height;
    std::vector<std::pair<int, int>> places;  // column, top
    int columns;
  };
  const Case cases[] = {
      {"no cards", {}, 200, {}, 0},
      {"third card opens column 1", {80, 80, 30}, 200, {{0, 6}, {0, 92}, {1, 6}}, 2},
      {"card ending on the bottom border fits", {88, 94}, 200, {{0, 6}, {0, 100}}, 1},
      {"one pixel more does not", {88, 95}, 200, {{0, 6}, {1, 6}}, 2},
      {"tall card stands alone", {300, 10}, 200, {{0, 6}, {1, 6}}, 2},
      {"tall card after a small one", {10, 300, 10}, 200, {{0, 6}, {1, 6}, {2, 6}}, 3},
      {"client too low for any", {20, 20}, 10, {{0, 6}, {1, 6}}, 2},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so a call that leaves the count unwritten fails even in
    // the case without cards.
    int columns = -1;
    const std::vector<TKWCardPlace> places = ArrangeCards(c.heights, c.client_height, 6, &columns);
    // Must stop the test on a mismatch, because the loop below uses the same index for both
    // vectors.
    ASSERT_EQ(places.size(), c.places.size()) << c.name;
    for (size_t i = 0; i < places.size(); ++i) {
      EXPECT_EQ(places[i].column, c.places[i].first) << c.name << " card " << i;
      EXPECT_EQ(places[i].top, c.places[i].second) << c.name << " card " << i;
    }
    EXPECT_EQ(columns, c.columns) << c.name;
  }
}

TEST(ContactsTableLayout, TotalWidthDividersAndSizing) {
  // Two columns have three double borders: 3 x 12 + 2 x 100 = 236. The wider client of 300 wins in
  // the next check, and without columns one double border of 12 is left.
  EXPECT_EQ(CardsTotalWidth(2, 6, 100, 200), 236);
  EXPECT_EQ(CardsTotalWidth(2, 6, 100, 300), 300);
  EXPECT_EQ(CardsTotalWidth(0, 6, 100, 0), 12);

  TKWColumnMetrics m;  // border 6, column 100: pitch 112
  m.total_width = 400;
  struct Case {
    bool rtl;
    int scroll;
    int column0_left, column1_left, divider1, divider2;
  };
  // Scrolling by 50 moves everything left by 50, so 6 becomes -44. From right to left, divider 1
  // is at 400 - 112 = 288 and column 0 begins one border after it, at 294.
  const Case cases[] = {
      {false, 0, 6, 118, 112, 224},
      {false, 50, -44, 68, 62, 174},
      {true, 0, 294, 182, 288, 176},
  };
  for (const Case& c : cases) {
    m.right_to_left = c.rtl;
    m.scroll_pos = c.scroll;
    EXPECT_EQ(m.ColumnLeft(0), c.column0_left);
    EXPECT_EQ(m.ColumnLeft(1), c.column1_left);
    EXPECT_EQ(m.DividerX(1), c.divider1);
    EXPECT_EQ(m.DividerX(2), c.divider2);
  }
  m.right_to_left = false;
  m.scroll_pos = 0;
  // Both checks give the same width: (300 - 24) / 2 and (150 - 12) / 1 are 138. Divider 2 has two
  // columns before it, so each column takes half of the distance.
  EXPECT_EQ(m.SizedColumnWidth(2, 300), 138);
  EXPECT_EQ(m.SizedColumnWidth(1, 150), 138);
  m.scroll_pos = 40;
  // The scroll position turns the client x into a table x first: (300 + 40 - 24) / 2 = 158.
  EXPECT_EQ(m.SizedColumnWidth(2, 300), 158);
  m.right_to_left = true;
  m.scroll_pos = 0;
  // From right to left the distance is measured from the right end of the table, so x 100 leaves
  // 300 pixels for two columns.
  EXPECT_EQ(m.SizedColumnWidth(2, 100), (400 - 24 - 100) / 2);
}

TEST(ContactsTableLayout, ScrollClampsAndMakeVisibleShift) {
  struct Clamp {
    int pos, total, client, expected;
  };
  // The limit is total minus client, here 500 - 200 = 300. In the last case the table is narrower
  // than the client, which makes the limit 0 and not -100.
  for (const Clamp& c : {Clamp{-5, 500, 200, 0}, Clamp{400, 500, 200, 300},
                         Clamp{120, 500, 200, 120}, Clamp{50, 100, 200, 0}})
    EXPECT_EQ(ClampScrollPos(c.pos, c.total, c.client), c.expected) << c.pos;
  struct Shift {
    int left, right, client, expected;
  };
  // The span 10..400 is wider than the client, so it is cut to 10..210 and the shift of 10 brings
  // its left edge to 0. The span 0..200 fills the client exactly and needs no shift.
  for (const Shift& c : {Shift{-10, 50, 200, -10}, Shift{150, 260, 200, 60},
                         Shift{10, 400, 200, 10}, Shift{10, 100, 200, 0}, Shift{0, 200, 200, 0}})
    EXPECT_EQ(MakeVisibleShift(c.left, c.right, c.client), c.expected) << c.left << ".." << c.right;
}

// ---- the widget ----

class ContactsTableTest : public ::testing::Test {
 protected:
  std::vector<std::string> log;  // before the table: its destruction may still report
  // The fixture is built anew for every test, so settings, cards and connections do not carry over
  // from one test to the next.
  TKWContactsTable table;
};

TEST_F(ContactsTableTest, ArrangesCardsAndScrollWidthInTheWindow) {
  SetClientSize(table, 200, 200);
  UseDataAsHeight(table);
  AddCards(table, {80, 80, 30});
  EXPECT_EQ(table.ColumnCount(), 2);
  EXPECT_EQ(table.Items().GetItem(1)->Top(), 92);
  EXPECT_EQ(table.Items().GetItem(2)->Column(), 1);
  EXPECT_EQ(table.Items().GetItem(2)->Top(), 6);
  EXPECT_EQ(table.TotalWidth(), 236);
  // The range of the scroll bar is the part of the table that does not fit: 236 - 200 = 36.
  EXPECT_EQ(table.horizontalScrollBar()->maximum(), 36);

  // Hit tests.
  table.Items().GetItem(0)->SubItems().Add("a=1");
  table.Items().GetItem(0)->SubItems().Add("b");
  struct Hit {
    int x, y, card, line;  // line of card 0 under y
  };
  const Hit hits[] = {{6, 6, 0, -1},   {105, 85, 0, -1}, {106, 85, -1, -1}, {5, 50, -1, 1},
                      {50, 21, 0, -1}, {50, 22, 0, 0},   {50, 37, 0, 0},    {50, 38, 0, 1},
                      {50, 53, 0, 1},  {50, 54, 0, -1},  {118, 6, 2, -1},   {150, 35, 2, 0},
                      {150, 36, -1, 0}};
  for (const Hit& h : hits) {
    TKWContactsTableItem* expected = h.card < 0 ? nullptr : table.Items().GetItem(h.card);
    EXPECT_EQ(table.ItemAtPos(h.x, h.y), expected) << h.x << "," << h.y;
    EXPECT_EQ(table.LineAtY(table.Items().GetItem(0), h.y), h.line) << "y " << h.y;
  }

  table.ScrollTo(-5);
  EXPECT_EQ(table.ScrollPos(), 0);
  // Both ends are limited: -5 gave 0 and 1000 gives 36. The scroll bar has to follow a scroll that
  // was made in code.
  table.ScrollTo(1000);
  EXPECT_EQ(table.ScrollPos(), 36);
  EXPECT_EQ(table.horizontalScrollBar()->value(), 36);
  // Hit tests take client positions, so after scrolling by 36 the card that began at 118 is found
  // at 82.
  EXPECT_EQ(table.ItemAtPos(118 - 36, 6), table.Items().GetItem(2));
  SetClientSize(table, 300, 200);  // everything fits: back to 0
  EXPECT_EQ(table.ScrollPos(), 0);
  EXPECT_EQ(table.TotalWidth(), 300);
}

TEST_F(ContactsTableTest, SelectingAFarCardScrollsItIntoView) {
  SetClientSize(table, 250, 200);
  UseDataAsHeight(table);
  AddCards(table, std::vector<int>(10, 80));  // two cards per column, five columns
  ASSERT_EQ(table.ColumnCount(), 5);
  // Five columns have six double borders: 6 x 12 + 500 = 572.
  EXPECT_EQ(table.TotalWidth(), 2 * 6 * 6 + 5 * 100);
  table.Items().GetItem(9)->Select();
  // Column 4 with its border ends at 6 + 4 x 112 + 100 + 6 = 560: scrolled by 560 - 250.
  EXPECT_EQ(table.ScrollPos(), 310);
  // Card 0 is now off to the left, with its border starting at -310. The shift is negative and
  // takes the scroll position back to 0.
  table.Items().GetItem(0)->Select();
  EXPECT_EQ(table.ScrollPos(), 0);
  table.Items().GetItem(5)->Select();  // column 2 starts at 230: with its border it ends at 336
  EXPECT_EQ(table.ScrollPos(), 336 - 250);
}

TEST_F(ContactsTableTest, KeyboardMovesSelectAndFocus) {
  SetClientSize(table, 400, 200);
  UseDataAsHeight(table);
  AddCards(table, std::vector<int>(10, 80));  // columns {0,1} {2,3} {4,5} {6,7} {8,9}
  struct Case {
    int from;
    int key;
    int expected;
  };
  // Left and right go to the same row of the neighbouring column, two cards away here, and stay
  // put where there is none. The page keys move by three cards at this client width. Moves past
  // either end stop at the first or last card, as with 8 to 9 and 1 to 0.
  const Case cases[] = {
      {0, Qt::Key_Down, 1},     {0, Qt::Key_Up, 0},        {9, Qt::Key_Down, 9},
      {1, Qt::Key_PageDown, 4}, {8, Qt::Key_PageDown, 9},  {5, Qt::Key_PageUp, 2},
      {1, Qt::Key_PageUp, 0},   {5, Qt::Key_Home, 0},      {5, Qt::Key_End, 9},
      {1, Qt::Key_Left, 1},     {1, Qt::Key_Right, 3},     {2, Qt::Key_Right, 4},
      {4, Qt::Key_Left, 2},     {5, Qt::Key_Left, 3},      {9, Qt::Key_Right, 9},
  };
  for (const Case& c : cases) {
    TKWContactsTableItem* start = table.Items().GetItem(c.from);
    // Selection and focus are both set again for each case, so no row depends on where the
    // previous key ended.
    start->Select();
    start->Focus();
    // Keys go to the table itself, while mouse events go to its viewport. This is how Qt delivers
    // them to a scroll area.
    SendKey(&table, c.key);
    EXPECT_EQ(table.Selected(), table.Items().GetItem(c.expected)) << c.from << " key " << c.key;
    EXPECT_EQ(table.FocusedItem(), table.Selected()) << c.from << " key " << c.key;
  }
}

TEST_F(ContactsTableTest, PressBesideCardsSelectsNoneWithEvents) {
  SetClientSize(table, 300, 200);
  UseDataAsHeight(table);
  // Card 0 covers y 6..55 and card 1 y 62..111, both in column 0. The presses at 20,20 and 20,80
  // therefore hit one card each, and 250,150 hits none.
  AddCards(table, {50, 50});
  QObject::connect(&table, &TKWContactsTable::OnChanging, [this](TKWContactsTableItem* item, bool&) {
    // The item is null when the selection is being cleared, so it must be tested before its
    // caption is read.
    log.push_back(std::string("changing ") + (item ? item->Caption() : "none"));
  });
  QObject::connect(&table, &TKWContactsTable::OnChange, [this](TKWContactsTableItem* item) {
    log.push_back(std::string("change ") + (item ? item->Caption() : "none"));
  });
  SendMouse(table.viewport(), QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton);
  SendMouse(table.viewport(), QEvent::MouseButtonRelease, QPoint(20, 20), Qt::LeftButton);
  EXPECT_EQ(table.Selected(), table.Items().GetItem(0));
  EXPECT_EQ(table.FocusedItem(), table.Items().GetItem(0));
  SendMouse(table.viewport(), QEvent::MouseButtonPress, QPoint(250, 150), Qt::LeftButton);
  EXPECT_EQ(table.Selected(), nullptr);
  // OnChanging comes before OnChange, one pair for each press, and the release adds nothing. The
  // log is compared before the right presses below, which would add to it.
  EXPECT_EQ(log, (std::vector<std::string>{"changing Card 0", "change Card 0", "changing none",
                                           "change none"}));
  // A right press selects only with RightClickSelect.
  table.SetRightClickSelect(false);
  SendMouse(table.viewport(), QEvent::MouseButtonPress, QPoint(20, 80), Qt::RightButton);
  EXPECT_EQ(table.Selected(), nullptr);
  table.SetRightClickSelect(true);
  SendMouse(table.viewport(), QEvent::MouseButtonPress, QPoint(20, 80), Qt::RightButton);
  EXPECT_EQ(table.Selected(), table.Items().GetItem(1));
}

TEST_F(ContactsTableTest, DraggingADividerSizesTheColumns) {
  SetClientSize(table, 300, 200);
  UseDataAsHeight(table);
  // A second card of 150 would end at 162 + 150 = 312, beyond 194, so each card gets a column of
  // its own.
  AddCards(table, {150, 150, 150});  // three columns; divider 2 at 224
  std::vector<int> sized;
  QObject::connect(&table, &TKWContactsTable::OnColumnSized, [&sized](int w) { sized.push_back(w); });
  // The pointer is two pixels beside the divider and still takes hold of it. A move without a
  // press only changes the cursor.
  SendMouse(table.viewport(), QEvent::MouseMove, QPoint(226, 100), Qt::NoButton);
  EXPECT_EQ(table.viewport()->cursor().shape(), Qt::SplitHCursor);
  SendMouse(table.viewport(), QEvent::MouseButtonPress, QPoint(226, 100), Qt::LeftButton);
  SendMouse(table.viewport(), QEvent::MouseMove, QPoint(300, 100), Qt::LeftButton);
  // The width follows the pointer during the drag: (300 - 24) / 2 = 138. The two pixels between
  // press and divider are not taken off. OnColumnSized waits for the release, so a listener hears
  // of a drag once.
  EXPECT_EQ(table.ColumnWidth(), 138);
  EXPECT_TRUE(sized.empty());
  SendMouse(table.viewport(), QEvent::MouseButtonRelease, QPoint(300, 100), Qt::LeftButton);
  EXPECT_EQ(sized, std::vector<int>{138});
  // Far to the left the width stops at 40.
  SendMouse(table.viewport(), QEvent::MouseMove, QPoint(2 * 150, 100), Qt::NoButton);
  // With columns of 138 the pitch is 150, which puts divider 2 at 300. That is just past the last
  // client pixel, but the event is sent directly and arrives all the same.
  SendMouse(table.viewport(), QEvent::MouseButtonPress, QPoint(2 * 150, 100), Qt::LeftButton);
  SendMouse(table.viewport(), QEvent::MouseMove, QPoint(10, 100), Qt::LeftButton);
  SendMouse(table.viewport(), QEvent::MouseButtonRelease, QPoint(10, 100), Qt::LeftButton);
  // The pointer at 10 would ask for (10 - 24) / 2 = -7, which is raised to the minimum.
  EXPECT_EQ(table.ColumnWidth(), 40);
  // Without AllowSizing no divider reacts.
  table.SetAllowSizing(false);
  // Columns of 40 have a pitch of 52, so the pointer is exactly on divider 2 and only the setting
  // keeps the cursor unchanged.
  SendMouse(table.viewport(), QEvent::MouseMove, QPoint(2 * 52, 100), Qt::NoButton);
  EXPECT_NE(table.viewport()->cursor().shape(), Qt::SplitHCursor);
}

TEST_F(ContactsTableTest, SettersClampTheirValues) {
  table.SetColumnWidth(10);
  EXPECT_EQ(table.ColumnWidth(), 40);
  table.SetItemTextWidth(90);
  // The 90 asked for comes back as 40, the width the column was given just above.
  EXPECT_EQ(table.ItemTextWidth(), 40);
  table.SetMaxItemHintWidth(5);
  EXPECT_EQ(table.MaxItemHintWidth(), 20);
  EXPECT_EQ(table.NoItemsText(), "No Items");
}

TEST_F(ContactsTableTest, SelectByLetterPicksFirstCaptionNotBelowTheLetter) {
  table.SetSorted(true);
  // Sorted by bytes, an accented Latin initial as its plain letter: lower-case captions and
  // those of other scripts come after "Z".
  const std::string emile = "\xC3\x89mile", nunez = "\xC3\x91\xC3\xBA\xC3\xB1" "ez",
                    oztuerk = "\xC3\x96zt\xC3\xBCrk", zhukov = "\xD0\x96\xD1\x83\xD0\xBA\xD0\xBE\xD0\xB2";
  // The captions are added out of order, so the order checked below comes from the sorting. The
  // literal for nunez is split before "ez" because a hex escape takes in all hex digits that
  // follow it, and e is one.
  for (const std::string& caption :
       {std::string("Adams"), std::string("Carter"), std::string("Evans"), std::string("Zorro"),
        emile, nunez, std::string("Nora"), oztuerk, zhukov, std::string("bloggs")})
    table.Items().Add(caption);
  std::vector<std::string> order;
  for (int i = 0; i < table.Items().GetCount(); ++i) order.push_back(table.Items().GetItem(i)->Caption());
  // Emile is placed as if it began with a plain E, and its m puts it before Evans. The initial of
  // zhukov has no plain Latin letter, so its bytes put it after even the lower-case caption.
  EXPECT_EQ(order,
            (std::vector<std::string>{"Adams", "Carter", emile, "Evans", "Nora", nunez, oztuerk,
                                      "Zorro", "bloggs", zhukov}));
  struct Case {
    char letter;
    std::string expected;
  };
  // The letter is compared in upper case. No caption starts with B, so 'b' goes on to Carter, and
  // 'f' goes on to Nora. The digit is below every letter and gives the first card.
  const Case cases[] = {{'1', "Adams"}, {'a', "Adams"}, {'b', "Carter"}, {'c', "Carter"},
                        {'d', emile},     {'e', emile},   {'f', "Nora"},   {'n', "Nora"},
                        {'o', oztuerk},   {'p', "Zorro"}, {'z', "Zorro"}};
  for (const Case& c : cases) {
    table.SelectByLetter(c.letter);
    ASSERT_NE(table.Selected(), nullptr) << c.letter;
    EXPECT_EQ(table.Selected()->Caption(), c.expected) << c.letter;
    EXPECT_EQ(table.FocusedItem(), table.Selected()) << c.letter;
  }
  table.Items().Clear();
  table.Items().Add("Adams");
  table.Items().GetItem(0)->Select();
  // Baker is added after Adams was selected, so a fallback to the last card would show up as a
  // changed selection.
  table.Items().Add("Baker");
  table.SelectByLetter('x');  // every caption is below X: nothing changes
  EXPECT_EQ(table.Selected()->Caption(), "Adams");
}

class ContactsTableEditTest : public ContactsTableTest {
 protected:
  // Starts each test with a selected card whose lines are of both kinds: a name with a value after
  // the equals sign, and plain text. The selection matters to the click tests, since a click opens
  // the editor on a card that is already selected.
  void SetUp() override {
    SetClientSize(table, 300, 200);
    card = table.Items().Add("Ann");
    for (const char* line : {"Phone1:=123", "a note", "Email:=ann@example.org"})
      card->SubItems().Add(line);
    table.Items().EndUpdate();
    card->Select();
  }
  // Points at a card in the table's list. The test that deletes the card does not use this pointer
  // afterwards.
  TKWContactsTableItem* card = nullptr;
};

TEST_F(ContactsTableEditTest, AcceptAndCancel) {
  struct Case {
    int line;
    const char* typed;
    bool accept;
    std::vector<std::string> lines;
  };
  // With a name part only the value is replaced, so typing 456 gives "Phone1:=456". A plain line
  // is replaced as a whole and stays in the card even when it is emptied.
  const Case cases[] = {
      {0, "456", true, {"Phone1:=456", "a note", "Email:=ann@example.org"}},
      {0, "456", false, {"Phone1:=123", "a note", "Email:=ann@example.org"}},
      {1, "other", true, {"Phone1:=123", "other", "Email:=ann@example.org"}},
      {1, "", true, {"Phone1:=123", "", "Email:=ann@example.org"}},
      {2, "", true, {"Phone1:=123", "a note"}},  // an empty value removes the line
  };
  for (const Case& c : cases) {
    // The cases change the lines, and the last one removes one, so each case starts from a fresh
    // set.
    card->SubItems().Clear();
    for (const char* line : {"Phone1:=123", "a note", "Email:=ann@example.org"})
      card->SubItems().Add(line);
    ASSERT_TRUE(table.BeginEdit(card, c.line));
    ASSERT_NE(table.Editor(), nullptr);
    EXPECT_TRUE(card->Editing());
    table.Editor()->setText(QString::fromUtf8(c.typed));
    table.EndEdit(c.accept);
    // The editor must be gone as soon as EndEdit returns, before any events are run.
    EXPECT_EQ(table.Editor(), nullptr);
    EXPECT_FALSE(card->Editing());
    EXPECT_EQ(Lines(*card), c.lines) << "line " << c.line << " accept " << c.accept;
  }
}

TEST_F(ContactsTableEditTest, EditorShowsValueInTheValuePart) {
  // The card ends at x 106, which leaves 30 pixels for a value part that starts at 76. The editor
  // is 14 high because it keeps one pixel free above and below in a line of 16.
  ASSERT_TRUE(table.BeginEdit(card, 2));
  EXPECT_EQ(table.Editor()->text(), "ann@example.org");
  // Value part starts at 6 + ItemTextWidth 70; line 2 at 6 + 16 + 32.
  EXPECT_EQ(table.Editor()->geometry(), QRect(76 - 2, 54 + 1, 30 + 1, 14));
  EXPECT_FALSE(table.BeginEdit(card, 2));  // already there
  EXPECT_FALSE(table.BeginEdit(card, 7));  // no such line
  EXPECT_EQ(table.Editor(), nullptr);
  ASSERT_TRUE(table.BeginEdit(card, 1));
  EXPECT_EQ(table.Editor()->text(), "a note");
  // A plain line has no name part, so its editor starts at the card's left edge of 6, less the
  // same 2 pixels.
  EXPECT_EQ(table.Editor()->geometry().left(), 4);
}

TEST_F(ContactsTableEditTest, EnterAcceptsEscapeCancelsAndEventsSeeTheText) {
  std::vector<std::string> seen;
  QObject::connect(&table, &TKWContactsTable::OnEditedSubItem,
                   [&seen](TKWContactsTableItem*, int line, std::string& text) {
                     // The text arrives by reference before it is stored: the handler sees "9" and
                     // the card receives "9!".
                     seen.push_back(std::to_string(line) + ":" + text);
                     text += "!";
                   });
  ASSERT_TRUE(table.BeginEdit(card, 0));
  table.Editor()->setText("9");
  SendKey(table.Editor(), Qt::Key_Return);
  // Runs the queued events before the checks, so that a late reaction to the closing shows up here
  // and not in the next edit.
  QApplication::processEvents();
  EXPECT_EQ(table.Editor(), nullptr);
  EXPECT_EQ(card->SubItems()[0], "Phone1:=9!");
  ASSERT_TRUE(table.BeginEdit(card, 0));
  table.Editor()->setText("x");
  SendKey(table.Editor(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(table.Editor(), nullptr);
  EXPECT_EQ(card->SubItems()[0], "Phone1:=9!");
  // A single entry shows that Escape raised no event and that Return raised it once.
  EXPECT_EQ(seen, std::vector<std::string>{"0:9"});
}

TEST_F(ContactsTableEditTest, RefusedOrReadOnlyEditsOpenNoEditor) {
  QObject::connect(&table, &TKWContactsTable::OnEditingSubItem,
                   [](TKWContactsTableItem*, int line, bool& can_edit) {
                     if (line == 1) can_edit = false;
                   });
  EXPECT_FALSE(table.BeginEdit(card, 1));
  EXPECT_EQ(table.Editor(), nullptr);
  // A click on a line of the selected card opens the editor there.
  SendMouse(table.viewport(), QEvent::MouseButtonPress, QPoint(90, 30), Qt::LeftButton);
  SendMouse(table.viewport(), QEvent::MouseButtonRelease, QPoint(90, 30), Qt::LeftButton);
  ASSERT_NE(table.Editor(), nullptr);
  EXPECT_EQ(table.EditedSubItem(), 0);
  // ReadOnly cancels it, and then a click opens nothing and shows no text cursor.
  table.Editor()->setText("lost");
  table.SetReadOnly(true);
  EXPECT_EQ(table.Editor(), nullptr);
  // The typed "lost" must not reach the card: switching to ReadOnly drops the edit and does not
  // accept it.
  EXPECT_EQ(card->SubItems()[0], "Phone1:=123");
  SendMouse(table.viewport(), QEvent::MouseMove, QPoint(90, 30), Qt::NoButton);
  EXPECT_EQ(table.viewport()->cursor().shape(), Qt::ArrowCursor);
  SendMouse(table.viewport(), QEvent::MouseButtonPress, QPoint(90, 30), Qt::LeftButton);
  SendMouse(table.viewport(), QEvent::MouseButtonRelease, QPoint(90, 30), Qt::LeftButton);
  EXPECT_EQ(table.Editor(), nullptr);
}

TEST_F(ContactsTableEditTest, DeletingTheEditedCardClosesTheEditor) {
  ASSERT_TRUE(table.BeginEdit(card, 0));
  table.Items().Delete(0);
  EXPECT_EQ(table.Editor(), nullptr);
  EXPECT_EQ(table.EditedItem(), nullptr);
  // Runs what is still queued after the card has gone, so that a late use of it would fail in this
  // test.
  QApplication::processEvents();
}

TEST_F(ContactsTableTest, HideSelectionDropsTheCaptionColoursWithoutFocus) {
  SetClientSize(table, 200, 100);
  table.SetSelectionColor(QColor(0, 0, 200));
  table.Items().Add("Sel")->Select();
  // The pixel is inside the caption, which covers y 6..21, and to the right of the short text, so
  // it shows the fill colour.
  const QPoint caption_pixel(60, 10);
  auto pixel = [&] { return table.viewport()->grab().toImage().pixelColor(caption_pixel); };
  // The two colour checks only mean something without focus, so the test stops here if the table
  // has it.
  ASSERT_FALSE(table.HasFocusInside());
  EXPECT_EQ(pixel(), QColor(0, 0, 200));
  table.SetHideSelection(true);
  EXPECT_EQ(pixel(), table.CaptionColor());
}

TEST_F(ContactsTableTest, CaptionFontCarriesTheCaptionTextColour) {
  SetClientSize(table, 200, 100);
  table.Items().Add("WWWW");
  const QColor red(220, 0, 0);
  auto red_pixels = [&] {
    const QImage image = table.viewport()->grab().toImage();
    int count = 0;
    // Only the rows down to the end of the caption are counted: the card starts at 6 and the
    // caption follows. The comparison is exact, so blended pixels at the edges of letters do not
    // count.
    for (int y = 0; y < table.CaptionHeight() + 6; ++y)
      for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == red;
    return count;
  };
  EXPECT_EQ(table.CaptionFont().Color, QColor(0, 0, 0));
  EXPECT_EQ(red_pixels(), 0);
  // This is a copy, and changing its colour has no effect on the table until SetCaptionFont hands
  // it back.
  TFont font = table.CaptionFont();
  font.Color = red;
  table.SetCaptionFont(font);
  EXPECT_GT(red_pixels(), 0);
}

// ---- screenshots: what they show ----

TEST_F(ContactsTableTest, ScreenshotThreeColumnsWithSelectionAndFocus) {
  Activate(table);
  SetClientSize(table, 560, 230);
  table.SetColumnWidth(170);
  const char* names[] = {"Adams, Ann", "Baker, Bob", "Carter, Cid", "Dunn, Dora", "Evans, Eve",
                         "Fox, Finn", "Gray, Gus"};
  table.Items().BeginUpdate();
  for (int i = 0; i < 7; ++i) {
    TKWContactsTableItem* card = table.Items().Add(names[i]);
    card->SubItems().SetValue("Company:", "Acme Widgets and Sons");
    // Cards with an odd index get no phone line, so the picture shows cards of different heights.
    if (i % 2 == 0) card->SubItems().SetValue("Phone1:", "555-010" + std::to_string(i));
    card->SubItems().SetValue("Email:", "mail" + std::to_string(i) + "@example.org");
  }
  table.Items().EndUpdate();
  // Focus is given and its events are run before the card is chosen, so the picture shows the
  // selection of a focused table.
  table.setFocus();
  QApplication::processEvents();
  table.Items().GetItem(3)->Select();
  table.Items().GetItem(3)->Focus();
  // Three columns need 4 x 12 + 3 x 170 = 558 pixels and fit into the 560 of the client.
  EXPECT_EQ(table.ColumnCount(), 3);
  TShotFolder shots;
  shots.Shoot(table, "cards_three_columns");
  const QImage view = shots.Shoot(*table.viewport(), "cards_three_columns_viewport");
  // Captions: the selected card's in the selection colour, the others' in the caption colour,
  // each with its name written in it.
  for (int i = 0; i < 7; ++i) {
    const QRect r = table.ItemRect(table.Items().GetItem(i));
    if (r.right() >= view.width()) continue;  // scrolled out of sight
    const QRect caption(r.left(), r.top(), r.width(), table.CaptionHeight());
    const QColor fill = i == 3 ? table.SelectionColor() : table.CaptionColor();
    // The sample is taken near the right end of the caption, away from the name, so it shows the
    // fill. The next check searches a slightly smaller area, so that an edge line does not count
    // as lettering.
    EXPECT_EQ(view.pixelColor(caption.bottomRight() - QPoint(3, 1)), fill) << names[i];
    EXPECT_FALSE(InkBounds(view, caption.adjusted(1, 1, -4, -1), fill).isEmpty()) << names[i];
  }
  // The third column starts two column widths in.
  EXPECT_GE(table.ItemRect(table.Items().GetItem(6)).left(), 2 * 170);
}

TEST_F(ContactsTableTest, ScreenshotEmptyTableShowsNoItems) {
  Activate(table);
  SetClientSize(table, 240, 120);
  table.setFocus();
  QApplication::processEvents();
  EXPECT_EQ(table.Items().GetCount(), 0);
  // With an empty text there would be nothing to find in the picture, and the checks below would
  // fail for the wrong reason.
  ASSERT_FALSE(table.NoItemsText().empty());
  const QImage view = TShotFolder().Shoot(*table.viewport(), "cards_no_items");
  // The text in silver in the middle, framed with the focus brush.
  const QRect ink = InkBounds(view, view.rect(), table.Color());
  ASSERT_FALSE(ink.isEmpty());
  // A few pixels of tolerance are needed because the bounds are those of what was drawn, which
  // need not be centred exactly.
  EXPECT_NEAR(ink.center().x(), view.rect().center().x(), 3);
  EXPECT_NEAR(ink.center().y(), view.rect().center().y(), 3);
  // One pixel of pure silver is enough, since smoothed letters have many pixels in mixed colours.
  bool silver = false;
  for (int y = ink.top(); y <= ink.bottom(); ++y)
    for (int x = ink.left(); x <= ink.right(); ++x)
      silver = silver || view.pixelColor(x, y) == clSilver();
  EXPECT_TRUE(silver);
}

TEST_F(ContactsTableTest, ScreenshotEditorOpen) {
  Activate(table);
  SetClientSize(table, 400, 140);
  table.SetColumnWidth(180);
  TKWContactsTableItem* card = table.Items().Add("Adams, Ann");
  card->SubItems().SetValue("Phone1:", "555-0101");
  card->SubItems().SetValue("Email:", "ann@example.org");
  card->SubItems().Add("Met at the fair");
  table.Items().Add("Baker, Bob")->SubItems().SetValue("Phone1:", "555-0199");
  card->Select();
  ASSERT_TRUE(table.BeginEdit(card, 1));
  QApplication::processEvents();
  // The focus is in the editor, a child of the table, and must count as being inside the table.
  EXPECT_TRUE(table.HasFocusInside());
  TShotFolder().Shoot(table, "cards_editor");
  // The editor lies over the edited line inside the card, below the caption, and shows text.
  ASSERT_NE(table.Editor(), nullptr);
  EXPECT_TRUE(table.Editor()->isVisible());
  // Brings the editor into viewport coordinates, the ones ItemRect uses, so that the two
  // rectangles can be compared.
  const QRect editor = QRect(table.Editor()->mapTo(table.viewport(), QPoint(0, 0)),
                             table.Editor()->size());
  const QRect r = table.ItemRect(card);
  EXPECT_TRUE(r.contains(editor));
  EXPECT_GE(editor.top(), r.top() + table.CaptionHeight());
  // The editor is drawn on its own, and a pixel near its right end serves as the background
  // colour. Two pixels are left out on every side so that a frame is not taken for text.
  const QImage shown = table.Editor()->grab().toImage();
  EXPECT_FALSE(InkBounds(shown, shown.rect().adjusted(2, 2, -2, -2),
                         shown.pixelColor(shown.width() - 3, shown.height() / 2))
                   .isEmpty());
}

TEST_F(ContactsTableTest, RightToLeftPutsTheFirstColumnOnTheRight) {
  table.setLayoutDirection(Qt::RightToLeft);
  SetClientSize(table, 300, 200);
  UseDataAsHeight(table);
  AddCards(table, {150, 150});
  // Everything fits: total width = client width 300; column 0 at 6 + 300 - 112.
  EXPECT_EQ(table.ItemRect(table.Items().GetItem(0)).left(), 194);
  // Column 0 covers x 194..293 and column 1, one pitch further left, x 82..181. The two points
  // fall into one column each.
  EXPECT_EQ(table.ItemAtPos(200, 10), table.Items().GetItem(0));
  EXPECT_EQ(table.ItemAtPos(90, 10), table.Items().GetItem(1));
}

TEST_F(ContactsTableTest, ScrollBarPagesByAColumnAndEndsEditing) {
  SetClientSize(table, 250, 200);
  UseDataAsHeight(table);
  AddCards(table, std::vector<int>(10, 80));
  table.Items().GetItem(0)->SubItems().Add("Phone1:=1");
  table.Items().GetItem(0)->Select();
  ASSERT_TRUE(table.BeginEdit(table.Items().GetItem(0), 0));
  table.Editor()->setText("2");
  table.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(table.Editor(), nullptr);
  // Scrolling accepts the open edit and does not cancel it, so the typed 2 is stored.
  EXPECT_EQ(table.Items().GetItem(0)->SubItems()[0], "Phone1:=2");
  // A page is the column width plus one border, 106, and not the full pitch of 112. A single step
  // adds 20.
  EXPECT_EQ(table.ScrollPos(), 100 + 6);
  table.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(table.ScrollPos(), 106 + 20);
  table.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  // The end is at 572 - 250 = 322.
  EXPECT_EQ(table.ScrollPos(), table.TotalWidth() - 250);
}

TEST_F(ContactsTableTest, HintShowsAfterThePauseWithTheEventsText) {
  Activate(table);
  SetClientSize(table, 300, 200);
  table.SetItemsHints(true);
  TKWContactsTableItem* card = table.Items().Add("Ann");
  card->SetHint("17");
  std::vector<std::string> asked;
  QObject::connect(&table, &TKWContactsTable::OnItemHint,
                   [&asked](TKWContactsTableItem*, std::string& hint, int& max_width, bool&) {
                     asked.push_back(hint + " " + std::to_string(max_width));
                     hint = "Contact " + hint;
                   });
  SendMouse(table.viewport(), QEvent::MouseMove, QPoint(20, 10), Qt::NoButton);
  // Wait (without asserting any duration) until the hint pause has passed.
  QLabel* shown = nullptr;
  // Runs events and asks again until the label is found, and gives up after the default timeout of
  // qWaitFor. The hint is a window of its own, so it is looked for among the top-level widgets and
  // recognised by the text the handler made.
  ASSERT_TRUE(QTest::qWaitFor([&shown] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* label = qobject_cast<QLabel*>(widget);
      if (label && label->isVisible() && label->text() == "Contact 17") shown = label;
    }
    return shown != nullptr;
  }));
  ASSERT_NE(shown, nullptr);
  // One entry shows that the handler was asked once for this hint.
  EXPECT_EQ(asked, std::vector<std::string>{"17 100"});
  // Leaving every card hides it again.
  SendMouse(table.viewport(), QEvent::MouseMove, QPoint(250, 150), Qt::NoButton);
  // The hint must go with the move itself, without a pause. The pointer is still read here, so the
  // label has to be hidden and not deleted.
  EXPECT_FALSE(shown->isVisible());
}

TEST_F(ContactsTableTest, DoubleClickSelectsAndReports) {
  SetClientSize(table, 300, 200);
  table.SetReadOnly(true);
  table.Items().Add("Ann");
  int double_clicks = 0;
  QObject::connect(&table, &TKWContactsTable::OnDblClick, [&double_clicks] { ++double_clicks; });
  // No press is sent first, so the selection must come from the handling of the double click
  // itself.
  SendMouse(table.viewport(), QEvent::MouseButtonDblClick, QPoint(20, 10), Qt::LeftButton);
  EXPECT_EQ(double_clicks, 1);
  EXPECT_EQ(table.Selected(), table.Items().GetItem(0));
}

TEST_F(ContactsTableEditTest, EditorPassesTypedCharactersAndAcceptsWhenFocusLeaves) {
  QWidget window;
  table.setParent(&window);
  // Declared after the window and therefore destroyed before it. The field leaves its parent in
  // time, and the window does not try to delete an object on the stack.
  QLineEdit other(&window);
  other.move(0, 250);
  window.resize(400, 300);
  Activate(window);
  // Qt hides a widget when its parent changes. This call shows the table again and restores its
  // client size.
  SetClientSize(table, 300, 200);
  std::vector<std::string> typed;
  QObject::connect(&table, &TKWContactsTable::OnKeyPress,
                   [&typed](const QString& text) { typed.push_back(text.toStdString()); });
  ASSERT_TRUE(table.BeginEdit(card, 0));
  // Unlike SendKey this event carries text. The character is reported through OnKeyPress and also
  // reaches the editor, where it lands after the 123.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, "4");
  QApplication::sendEvent(table.Editor(), &key);
  EXPECT_EQ(typed, std::vector<std::string>{"4"});
  EXPECT_EQ(table.Editor()->text(), "1234");
  // Moving the focus to another field of the same window must store the text, just as Return does.
  other.setFocus();
  QApplication::processEvents();
  EXPECT_EQ(table.Editor(), nullptr);
  EXPECT_EQ(card->SubItems()[0], "Phone1:=1234");
  // Without this the window would delete the table as its child, and the fixture would then
  // destroy it a second time.
  table.setParent(nullptr);  // the fixture owns the table
}

TEST_F(ContactsTableEditTest, ClickPutsTheCaretWhereTheUserClicked) {
  // The wider column leaves 180 pixels for the value, from 76 to 256, so the click at 116 is well
  // inside it.
  table.SetColumnWidth(250);
  card->SubItems().Put(0, "Phone1:=0123456789");
  // Press and release on the value, well right of its start.
  const int value_left = 6 + 70;
  SendMouse(table.viewport(), QEvent::MouseButtonPress, QPoint(value_left + 40, 30), Qt::LeftButton);
  SendMouse(table.viewport(), QEvent::MouseButtonRelease, QPoint(value_left + 40, 30), Qt::LeftButton);
  ASSERT_NE(table.Editor(), nullptr);
  const int caret = table.Editor()->cursorPosition();
  // The exact place depends on the font. The caret only has to be inside the ten digits, neither
  // at the start nor at the end, where it would stand if the click position were ignored.
  EXPECT_GT(caret, 0);
  EXPECT_LT(caret, 10);
}
