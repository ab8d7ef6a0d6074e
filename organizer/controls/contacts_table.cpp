// The contacts card table widget: lays the cards of its collection out in columns (with the
// arithmetic of contacts_table_layout), paints them, scrolls horizontally, sizes columns by
// their dividers, keeps selection and focus, moves with the keyboard, edits a line in place
// and shows card hints. It calls nothing in the organizer; the organizer drives it through
// its settings, operations and signals.
#include "organizer/controls/contacts_table.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <cstdlib>

#include "platform/core/utf8_text.h"
#include "platform/gui/colors.h"
#include "platform/gui/hint_timing.h"
#include "platform/gui/property.h"

namespace {

// Shows a collection of cards in columns that scroll sideways. Most size changes go through
// ItemsChanged: ArrangeItems places the cards and sets column_count_, UpdateScrollWidth derives
// the total width from that, then the viewport repaints. Painting and hit tests share ItemRect and
// Metrics, so they agree on where a card is. scroll_pos_ is the position in force and the scroll
// bar mirrors it. selected_, focused_item_, hover_item_ and edited_item_ are bare pointers into
// the collection, so a card that goes away must first pass through the hooks that drop them. An
// edit runs from BeginEdit to EndEdit, which stores the text and lays the cards out again.
constexpr int kHintOffset = 32;        // hint placed this far below the cursor
constexpr int kDividerGrip = 4;        // a divider reacts within this many pixels

// Takes the text as UTF-8 and passes the length, so the conversion does not stop at an embedded
// zero byte.
QString ToQ(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// One line of text in rect, vertically centred, cut with an ellipsis at the end.
void DrawTextLine(QPainter& painter, const QRect& rect, const std::string& text, bool rtl) {
  // A value part can be used up by its label and the 3-pixel insets: with a column of 72 and a
  // label of 70, 2 - 6 = -4 pixels remain.
  if (rect.width() <= 0) return;
  const QString shown =
      painter.fontMetrics().elidedText(ToQ(text), rtl ? Qt::ElideLeft : Qt::ElideRight, rect.width());
  painter.drawText(rect, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                   shown);
}

}  // namespace

// ---- TKWCTEditor ----

TKWCTEditor::TKWCTEditor(TKWContactsTable* table) : QLineEdit(table->viewport()), table_(table) {
  // As a child of the viewport the editor uses the same coordinates as ItemRect, and it is
  // destroyed with the viewport at the latest.
  setFrame(false);
  setFocusPolicy(Qt::ClickFocus);  // no tab stop
  setLayoutDirection(table->layoutDirection());
}

void TKWCTEditor::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
    const bool accept = key != Qt::Key_Escape;
    // The posted call captures the table and not the editor, because the editor may be gone when
    // the call runs.
    TKWContactsTable* table = table_;
    // Queued, so that this key handler finishes before EndEdit takes the editor away. With the
    // table as context object, Qt drops the call if the table is destroyed first.
    QMetaObject::invokeMethod(table, [table, accept] { table->EndEdit(accept); },
                              Qt::QueuedConnection);
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
  // Keys such as Backspace carry a control character as text; isPrint keeps them from being
  // reported as typed characters.
  const QString text = event->text();
  if (!text.isEmpty() && text.at(0).isPrint()) emit table_->OnKeyPress(text);
}

void TKWCTEditor::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Losing the focus to another control ends editing; going back to the table (which
  // closes the editor itself) or a window switch does not.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
    return;
  if (QApplication::focusWidget() == table_) return;
  TKWContactsTable* table = table_;
  QMetaObject::invokeMethod(table, [table] { table->EndEdit(true); }, Qt::QueuedConnection);
}

// ---- TKWContactsTable ----

TKWContactsTable::TKWContactsTable(QWidget* parent)
    : QAbstractScrollArea(parent),
      items_(std::make_unique<TKWContactsTableItems>(this)),
      hint_window_(std::make_unique<QLabel>(nullptr, Qt::ToolTip)),
      caption_color_(clSilver()),
      caption_font_{font(), clBlack()},
      dividers_color_(clSilver()),
      selection_color_(palette().color(QPalette::Highlight)),
      selection_text_color_(palette().color(QPalette::HighlightedText)),
      color_(clWhite()) {
  resize(120, 60);
  setFocusPolicy(Qt::StrongFocus);
  // Fixed bar policies keep the viewport size independent of the contents. A bar that came and
  // went would change ClientHeight, on which the division into columns depends.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  // Moves without a pressed button are needed for the hover hints and for the divider and text
  // cursors.
  viewport()->setMouseTracking(true);
  // Tells Qt not to erase the background first; paintEvent must therefore keep filling the whole
  // viewport.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

  hint_window_->setWordWrap(true);
  hint_window_->setMargin(2);
  hint_window_->setFrameStyle(QFrame::Box | QFrame::Plain);
  hint_window_->setAutoFillBackground(true);
  show_hint_timer_.setSingleShot(true);
  hide_hint_timer_.setSingleShot(true);
  connect(&show_hint_timer_, &QTimer::timeout, this, [this] { ShowItemHint(); });
  connect(&hide_hint_timer_, &QTimer::timeout, this, [this] { hint_window_->hide(); });

  QScrollBar* bar = horizontalScrollBar();
  // Qt emits this before the bar's value changes, so setting the slider position here replaces the
  // normal page step: a page click moves by one column, 100 + 6 = 106 pixels by default. The edit
  // is closed first because the editor does not move along with the scrolled cards.
  connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) {
    EndEdit(true);
    const int page = column_width_ + border_width_;
    if (action == QAbstractSlider::SliderPageStepAdd) bar->setSliderPosition(bar->value() + page);
    if (action == QAbstractSlider::SliderPageStepSub) bar->setSliderPosition(bar->value() - page);
  });
  connect(bar, &QScrollBar::valueChanged, this, [this](int value) { ScrollTo(value); });

  ArrangeItems();
  UpdateScrollWidth();
}

TKWContactsTable::~TKWContactsTable() {
  // The hint timers call back into the table and its hint window, so they are stopped before the
  // window goes.
  show_hint_timer_.stop();
  hide_hint_timer_.stop();
  hint_window_->hide();
  hint_window_.reset();
  // Must come before the collection is released, since EndEdit still touches the edited card.
  EndEdit(false);
  // items_ is the first declared of the data members and would otherwise be destroyed last, after
  // the timers and the editor pointer that the collection's hooks use.
  items_.reset();
}

// ---- settings ----

void TKWContactsTable::SetCustomDrawing(bool value) {
  // Needs a new layout and not just a repaint, because OnItemHeight is consulted in this mode
  // alone.
  if (StoreChanged(custom_drawing_, value)) ItemsChanged();
}

void TKWContactsTable::SetItemLineHeight(int value) {
  if (StoreChanged(item_line_height_, value)) ItemsChanged();
}

void TKWContactsTable::SetCaptionHeight(int value) {
  if (!StoreChanged(caption_height_, value)) return;
  ArrangeItems();
  viewport()->update();
}

void TKWContactsTable::SetCaptionColor(const QColor& value) {
  if (StoreChanged(caption_color_, value)) viewport()->update();
}

void TKWContactsTable::SetCaptionFont(const TFont& value) {
  if (StoreChanged(caption_font_, value)) viewport()->update();
}

void TKWContactsTable::SetColumnWidth(int value) {
  // Raised before the comparison, so dragging a divider on from 25 to 10 gives 40 both times and
  // the second call does nothing.
  value = std::max(value, 40);
  if (StoreChanged(column_width_, value)) ItemsChanged();
}

void TKWContactsTable::SetItemTextWidth(int value) {
  // The limit applies at the time of the call. If the column later shrinks to 50, a stored 70
  // stays, and LabelPart and ValuePart cap it again.
  value = std::min(value, column_width_);
  if (StoreChanged(item_text_width_, value)) viewport()->update();
}

void TKWContactsTable::SetBorderWidth(int value) {
  if (StoreChanged(border_width_, value)) ItemsChanged();
}

void TKWContactsTable::SetBorderStyle(TBorderStyle value) {
  if (!StoreChanged(border_style_, value)) return;
  // The frame takes its space from the viewport, so the cards are laid out again for the new
  // client size.
  setFrameStyle(value == TBorderStyle::bsSingle ? (QFrame::StyledPanel | QFrame::Sunken)
                                                : QFrame::NoFrame);
  ItemsChanged();
}

void TKWContactsTable::SetNoItemsText(const std::string& value) {
  if (StoreChanged(no_items_text_, value)) viewport()->update();
}

void TKWContactsTable::SetShowDividers(bool value) {
  if (StoreChanged(show_dividers_, value)) viewport()->update();
}

void TKWContactsTable::SetDividersColor(const QColor& value) {
  if (StoreChanged(dividers_color_, value)) viewport()->update();
}

void TKWContactsTable::SetSelectionColor(const QColor& value) {
  if (StoreChanged(selection_color_, value)) viewport()->update();
}

void TKWContactsTable::SetSelectionTextColor(const QColor& value) {
  if (StoreChanged(selection_text_color_, value)) viewport()->update();
}

void TKWContactsTable::SetHideSelection(bool value) {
  if (StoreChanged(hide_selection_, value)) viewport()->update();
}

void TKWContactsTable::SetSorted(bool value) {
  // Switching it off leaves the cards in their present order.
  if (StoreChanged(sorted_, value) && sorted_) items_->Sort();
}

void TKWContactsTable::SetReadOnly(bool value) {
  // A change in either direction closes an open editor and discards its text.
  if (StoreChanged(read_only_, value)) EndEdit(false);
}

void TKWContactsTable::SetColor(const QColor& value) {
  if (StoreChanged(color_, value)) viewport()->update();
}

// ---- selection and focus ----

void TKWContactsTable::SetSelected(TKWContactsTableItem* item) {
  if (item == selected_) return;
  // The table keeps a bare pointer and relies on its own collection to report removals, so a card
  // of another collection is turned away.
  if (item && item->Owner() != items_.get()) return;
  bool allow_change = true;
  // Asked before anything changes, so a refusal leaves selection, scroll position and display as
  // they were. The answer returns through the reference, which requires handlers that run during
  // the emit (a direct connection). item is null when the selection is being cleared.
  emit OnChanging(item, allow_change);
  if (!allow_change) return;
  TKWContactsTableItem* old = selected_;
  selected_ = item;
  if (old) old->Repaint();
  if (item) item->Repaint();
  MakeVisible(item);
  // Fired last, so handlers find the new selection and scroll position in place.
  emit OnChange(selected_);
}

void TKWContactsTable::SetFocusedItem(TKWContactsTableItem* item) {
  // Unlike the selection, the focus moves without asking or notifying through a signal, and
  // without scrolling.
  if (item == focused_item_) return;
  if (item && item->Owner() != items_.get()) return;
  TKWContactsTableItem* old = focused_item_;
  focused_item_ = item;
  if (old) old->Repaint();
  if (item) item->Repaint();
}

void TKWContactsTable::SelectByLetter(char letter) {
  // The test is "not below" rather than "equal": with Adams, Clark and Evans in that order, "D"
  // selects Evans. The result depends on the order of the cards, so it is a useful alphabetical
  // jump when they are in caption order.
  const std::string wanted = UpperCase(std::string(1, letter));
  for (int i = 0; i < items_->GetCount(); ++i) {
    TKWContactsTableItem* item = items_->GetItem(i);
    // The first character, an accented Latin letter as its plain letter ("Ñ" as "N").
    const std::string caption = FilingText(item->Caption());
    char32_t first = 0;
    // An empty caption gives length 0 and an empty string, which compares below a letter, so such
    // a card is passed over.
    const size_t length = caption.empty() ? 0 : DecodeUtf8Char(caption, 0, first);
    if (Utf8UpperCase(caption.substr(0, length)).compare(wanted) >= 0) {
      item->Select();
      item->Focus();
      return;
    }
  }
}

void TKWContactsTable::SelectAndFocus(TKWContactsTableItem* item) {
  // When OnChanging refuses, selected_ is still the old card and the focus goes there, keeping the
  // two together. Clearing the selection leaves the focus where it was.
  SetSelected(item);
  if (selected_) SetFocusedItem(selected_);
}

// ---- geometry ----

int TKWContactsTable::ClientWidth() const { return viewport()->width(); }
// The viewport excludes the frame and the scroll bar, so these sizes are the room the cards really
// have.
int TKWContactsTable::ClientHeight() const { return viewport()->height(); }

TKWColumnMetrics TKWContactsTable::Metrics() const {
  // A snapshot of the current settings: after a change of column width, total width or scroll
  // position the caller has to fetch a new one.
  TKWColumnMetrics m;
  m.border_width = border_width_;
  m.column_width = column_width_;
  m.total_width = total_width_;
  m.scroll_pos = scroll_pos_;
  m.right_to_left = IsRightToLeft();
  return m;
}

QRect TKWContactsTable::ItemRect(const TKWContactsTableItem* item) const {
  // Heights may come from OnItemHeight, which is a signal of a non-const table.
  const int height = const_cast<TKWContactsTable*>(this)->GetItemHeight(item);
  // The left edge is computed from the column and the current scroll position, so scrolling needs
  // no new layout; the top comes from ArrangeItems.
  return QRect(Metrics().ColumnLeft(item->Column()), item->Top(), column_width_, height);
}

TKWContactsTableItem* TKWContactsTable::ItemAtPos(int x, int y) const {
  for (int i = 0; i < items_->GetCount(); ++i) {
    TKWContactsTableItem* item = items_->GetItem(i);
    // With custom drawing this can emit OnItemHeight for card after card, so its handlers should
    // be quick and must leave the collection alone.
    if (ItemRect(item).contains(x, y)) return item;
  }
  return nullptr;
}

int TKWContactsTable::LineAtY(const TKWContactsTableItem* item, int y) const {
  if (!item) return -1;
  const int d = y - (item->Top() + caption_height_);
  if (d < 0 || item_line_height_ <= 0) return -1;
  const int line = d / item_line_height_;
  return line < item->SubItems().Count() ? line : -1;
}

QRect TKWContactsTable::LineBand(const TKWContactsTableItem* item, int line) const {
  const QRect r = ItemRect(item);
  return QRect(r.left(), r.top() + caption_height_ + line * item_line_height_, r.width(),
               item_line_height_);
}

QRect TKWContactsTable::LabelPart(const TKWContactsTableItem* item, int line) const {
  const QRect band = LineBand(item, line);
  // A line without "=" has no label, so both LabelPart and ValuePart return its whole band.
  // Otherwise a column of 100 with a label of 70 leaves 30 for the value, and right-to-left puts
  // the label at the right.
  if (item->SubItems()[line].find('=') == std::string::npos) return band;
  const int label = std::min(item_text_width_, column_width_);
  if (IsRightToLeft())
    return QRect(band.left() + band.width() - label, band.top(), label, band.height());
  return QRect(band.left(), band.top(), label, band.height());
}

QRect TKWContactsTable::ValuePart(const TKWContactsTableItem* item, int line) const {
  const QRect band = LineBand(item, line);
  if (item->SubItems()[line].find('=') == std::string::npos) return band;
  const int label = std::min(item_text_width_, column_width_);
  if (IsRightToLeft()) return QRect(band.left(), band.top(), band.width() - label, band.height());
  return QRect(band.left() + label, band.top(), band.width() - label, band.height());
}

TKWContactsTableItem* TKWContactsTable::NearestInColumn(const TKWContactsTableItem* item,
                                                        int column, int from, int to) const {
  TKWContactsTableItem* best = nullptr;
  for (int i = from; i < to; ++i) {
    TKWContactsTableItem* other = items_->GetItem(i);
    if (other->Column() != column) continue;
    // Distance is measured between tops: for a card at 70, a candidate at 90 (20 away) beats one
    // at 6 (64 away).
    if (!best || std::abs(other->Top() - item->Top()) < std::abs(best->Top() - item->Top()))
      best = other;
  }
  return best;
}

TKWContactsTableItem* TKWContactsTable::ItemToLeft(const TKWContactsTableItem* item) const {
  if (!item) return nullptr;
  // Cards fill the columns in collection order, so an earlier column lies wholly before this card
  // and the search can end there. ItemToRight starts just after the card for the same reason.
  return NearestInColumn(item, item->Column() - 1, 0, items_->IndexOf(item));
}

TKWContactsTableItem* TKWContactsTable::ItemToRight(const TKWContactsTableItem* item) const {
  if (!item) return nullptr;
  return NearestInColumn(item, item->Column() + 1, items_->IndexOf(item) + 1, items_->GetCount());
}

bool TKWContactsTable::Connected(const QMetaMethod& signal) const { return isSignalConnected(signal); }

int TKWContactsTable::GetItemHeight(const TKWContactsTableItem* item) {
  int height = item->Height();
  // The signal starts from the card's own height, so a handler that leaves the argument alone
  // keeps it.
  if (custom_drawing_ && Connected(QMetaMethod::fromSignal(&TKWContactsTable::OnItemHeight)))
    emit OnItemHeight(item, height);
  return height;
}

bool TKWContactsTable::CanEditSubItem(TKWContactsTableItem* item, int sub_item) {
  bool can_edit = true;
  emit OnEditingSubItem(item, sub_item, can_edit);
  return can_edit;
}

// ---- layout and scrolling ----

void TKWContactsTable::ArrangeItems() {
  // Places come back in the order of the heights, one per card, which lets the loop below match
  // them by index. column_count_ is set on the way and is what UpdateScrollWidth reads, so that
  // has to run afterwards.
  std::vector<int> heights;
  heights.reserve(static_cast<size_t>(items_->GetCount()));
  for (int i = 0; i < items_->GetCount(); ++i) heights.push_back(GetItemHeight(items_->GetItem(i)));
  const std::vector<TKWCardPlace> places =
      ArrangeCards(heights, ClientHeight(), border_width_, &column_count_);
  for (int i = 0; i < items_->GetCount(); ++i) {
    TKWContactsTableItem* item = items_->GetItem(i);
    item->column_ = places[static_cast<size_t>(i)].column;
    item->top_ = places[static_cast<size_t>(i)].top;
  }
}

void TKWContactsTable::UpdateScrollWidth() {
  const int old_total = total_width_;
  const int client = ClientWidth();
  total_width_ = CardsTotalWidth(column_count_, border_width_, column_width_, client);
  QScrollBar* bar = horizontalScrollBar();
  {
    // setRange may clamp the bar's value; unblocked, that would call ScrollTo in the middle of
    // this update.
    const QSignalBlocker block(bar);
    bar->setSingleStep(std::max(1, column_width_ / 5));
    if (total_width_ > client) {
      // The bar's value is the offset of the client area's left edge: contents of 700 in a client
      // of 400 scroll from 0 to 300.
      bar->setRange(0, total_width_ - client);
      // Page clicks are redirected to one column by the handler in the constructor, so this value
      // mainly determines the size of the slider.
      bar->setPageStep(client + 1);
      if (scroll_pos_ > total_width_) scroll_pos_ = total_width_;
    } else {
      bar->setRange(0, 0);
      scroll_pos_ = 0;
    }
  }
  // Keeps the distance to the right end of the contents: when the total grows from 700 to 806,
  // position 300 becomes 406 and a client of 400 still ends at the right edge.
  if (IsRightToLeft()) scroll_pos_ += total_width_ - old_total;
  ScrollTo(scroll_pos_);
}

void TKWContactsTable::ScrollTo(int pos) {
  pos = ClampScrollPos(pos, total_width_, ClientWidth());
  if (pos != scroll_pos_) {
    scroll_pos_ = pos;
    viewport()->update();
  }
  // Blocked so that setValue does not lead back here. The bar is set even when pos is unchanged,
  // because its own value may differ after a range change.
  const QSignalBlocker block(horizontalScrollBar());
  horizontalScrollBar()->setValue(pos);
}

void TKWContactsTable::MakeVisible(TKWContactsTableItem* item) {
  if (!item || items_->Updating()) return;
  // The border is included, so a card 100 wide at left 6 with a border of 6 spans 0 to 112. The
  // right edge is passed as left plus width because QRect::right() is one pixel less.
  const QRect r = ItemRect(item).adjusted(-border_width_, -border_width_, border_width_, border_width_);
  const int shift = MakeVisibleShift(r.left(), r.left() + r.width(), ClientWidth());
  ScrollTo(horizontalScrollBar()->value() + shift);
}

void TKWContactsTable::scrollContentsBy(int, int) {
  // The cards are drawn at the stored scroll position; ScrollTo repaints.
}

// ---- collection hooks ----

void TKWContactsTable::ItemsChanged() {
  ArrangeItems();
  UpdateScrollWidth();
  viewport()->update();
}

void TKWContactsTable::InvalidateItem(const TKWContactsTableItem* item) {
  // The focus frame is drawn 2 pixels outside the card; without this margin, parts of it would
  // stay behind when the focus moves.
  viewport()->update(ItemRect(item).adjusted(-3, -3, 3, 3));
}

void TKWContactsTable::ItemRemoving(TKWContactsTableItem* item) {
  // Runs while the card still exists. A later EndEdit would write to the removed card, and the
  // hint timer would read it through hover_item_.
  if (edited_item_ == item) EndEdit(false);
  if (hover_item_ == item) StopHint();
}

void TKWContactsTable::UnselectForDeletion(TKWContactsTableItem* item) {
  SetSelected(nullptr);
  // OnChanging may refuse, but the card is going away: never keep pointing at it.
  if (selected_ == item) {
    selected_ = nullptr;
    emit OnChange(nullptr);
  }
}

void TKWContactsTable::ForgetSelectionAndFocus() {
  // Drops both pointers without asking OnChanging, firing OnChange or repainting.
  selected_ = nullptr;
  focused_item_ = nullptr;
}

bool TKWContactsTable::CompareItems(TKWContactsTableItem* item1, TKWContactsTableItem* item2,
                                    int* result) {
  if (!custom_sort_ || !Connected(QMetaMethod::fromSignal(&TKWContactsTable::OnSortItems)))
    return false;
  // A handler that leaves the value alone reports the two cards as equal.
  int compare = 0;
  emit OnSortItems(item1, item2, compare);
  *result = compare;
  return true;
}

void TKWContactsTable::ItemDeleted(TKWContactsTableItem* item) { emit OnDeletion(item); }

// ---- in-place editing ----

bool TKWContactsTable::BeginEdit(TKWContactsTableItem* item, int sub_item) {
  if (!item || item->Owner() != items_.get()) return false;
  // Asking again for the line being edited keeps the open editor and what was typed in it; false
  // here does not mean that no editor is open.
  if (editor_ && edited_item_ == item && edited_sub_item_ == sub_item) return false;
  EndEdit(true);
  if (sub_item < 0 || sub_item >= item->SubItems().Count()) return false;
  if (!CanEditSubItem(item, sub_item)) return false;
  edited_item_ = item;
  edited_sub_item_ = sub_item;
  item->editing_ = true;

  auto owned = std::make_unique<TKWCTEditor>(this);
  // editor_ is a QPointer and turns null by itself if the viewport deletes the editor.
  editor_ = owned.release();  // owned by the viewport from here on
  QPalette colors = editor_->palette();
  colors.setColor(QPalette::Base, color_);
  editor_->setPalette(colors);
  editor_->setFont(font());
  const QRect value = ValuePart(item, sub_item);
  const QRect band = LineBand(item, sub_item);
  // Leaves the outer pixels of the band free for the dotted frame DrawItem puts around the edited
  // line: in a band of 16 the editor is 14 high and starts one pixel down.
  editor_->setGeometry(value.left() - 2, band.top() + 1, value.width() + 1, item_line_height_ - 2);
  const std::string& line = item->SubItems()[sub_item];
  // The first "=" separates label and value, so "Note=a=b" is edited as "a=b".
  const size_t eq = line.find('=');
  editor_->setText(ToQ(eq == std::string::npos ? line : line.substr(eq + 1)));
  editor_->show();
  // Moving the focus sends the table a focusOutEvent, which ends the edit unless it recognises the
  // new focus widget, so editor_ has to be set before this.
  editor_->setFocus(Qt::OtherFocusReason);
  // Keeps ShowItemHint from opening a hint while the editor is up.
  editing_ = true;
  item->Repaint();
  return true;
}

void TKWContactsTable::EndEdit(bool accept) {
  editing_ = false;
  if (!editor_) return;
  TKWCTEditor* editor = editor_;
  editor_ = nullptr;  // re-entrant calls (focus changes below) find nothing to end
  TKWContactsTableItem* item = edited_item_;
  const int line = edited_sub_item_;
  edited_item_ = nullptr;
  edited_sub_item_ = -1;

  if (accept && item) {
    std::string new_text = editor->text().toStdString();
    // Handlers may rewrite the text before it is stored, and the edit state is already cleared if
    // they call back into the table.
    emit OnEditedSubItem(item, line, new_text);
    TStringList& lines = item->SubItems();
    // Checked again because a handler of the signal may have changed the card's lines.
    if (line >= 0 && line < lines.Count()) {
      const std::string old = lines[line];
      // "Phone=123" edited to "456" becomes "Phone=456", and edited to nothing the line is
      // removed. A line without "=" is replaced as a whole and stays, even when empty.
      const size_t eq = old.find('=');
      if (eq == std::string::npos)
        lines.Put(line, new_text);
      else if (new_text.empty())
        lines.Delete(line);  // an empty value removes a Name=Value line
      else
        lines.Put(line, old.substr(0, eq + 1) + new_text);
    }
  }
  // Done before hiding, since Qt passes the focus on when a focused widget is hidden. If the user
  // has already moved to another control, the focus is not pulled back.
  if (editor->hasFocus()) setFocus(Qt::OtherFocusReason);
  editor->hide();
  // Deletion is deferred because the editor may still be handling an event.
  editor->deleteLater();
  if (item) {
    item->editing_ = false;
    // A removed line shortens the card: lay the cards out again.
    if (!items_->Updating())
      ItemsChanged();
    else
      item->Repaint();
  }
}

// ---- hints ----

void TKWContactsTable::StopHint() {
  show_hint_timer_.stop();
  hide_hint_timer_.stop();
  hint_window_->hide();
  // Forgetting the card makes the next move over it count as a new entry, which starts the hint
  // pause again.
  hover_item_ = nullptr;
}

void TKWContactsTable::ShowItemHint() {
  show_hint_timer_.stop();
  // Checked when the timer fires, since the mouse, the editor or the active window may have
  // changed during the pause.
  if (!hover_item_ || editing_ || !window()->isActiveWindow()) return;
  std::string item_hint = hover_item_->Hint();
  bool show_hint = hover_item_->ShowHint();
  int max_width = max_item_hint_width_;
  emit OnItemHint(hover_item_, item_hint, max_width, show_hint);
  if (item_hint.empty() || !show_hint) return;
  hint_window_->setLayoutDirection(layoutDirection());
  hint_window_->setText(ToQ(item_hint));
  // Measures the wrapped text within the allowed width; the large height just leaves it room. The
  // lower bound of 1 covers a handler that returns zero or less.
  const QRect text = hint_window_->fontMetrics().boundingRect(
      QRect(0, 0, std::max(max_width, 1), 10000), Qt::TextWordWrap, hint_window_->text());
  // The label draws its margin and frame inside its own size: margin 2 and a frame of 1 add 2 * (2
  // + 1) = 6 pixels both ways.
  const int frame = 2 * (hint_window_->margin() + hint_window_->frameWidth());
  hint_window_->resize(text.width() + frame, text.height() + frame);
  hint_window_->move(QCursor::pos() + QPoint(0, kHintOffset));
  hint_window_->show();
  hide_hint_timer_.start(kHintHidePause);
}

// ---- painting ----

void TKWContactsTable::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), color_);
  if (items_->GetCount() == 0) {
    DrawNoItems(painter);
    return;
  }
  DrawItems(painter);
  if (show_dividers_) DrawDividers(painter);
}

void TKWContactsTable::FrameWithFocusBrush(QPainter& painter, const QRect& r) const {
  // The focus pattern: every other pixel dark, like a dotted focus rectangle.
  const QBrush brush(Qt::black, Qt::Dense4Pattern);
  painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), brush);
  // QRect::bottom() and right() name the last pixel inside, so the four strips lie within r.
  painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), brush);
  painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), brush);
  painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), brush);
}

void TKWContactsTable::DrawNoItems(QPainter& painter) {
  painter.setFont(font());
  painter.setPen(clSilver());
  const QRect client = viewport()->rect();
  const QString text = painter.fontMetrics().elidedText(
      ToQ(no_items_text_), IsRightToLeft() ? Qt::ElideLeft : Qt::ElideRight, client.width());
  painter.drawText(client, Qt::AlignCenter | Qt::TextSingleLine, text);
  // With no card to carry the focus frame, it goes around the text.
  if (HasFocusInside() && !text.isEmpty()) {
    QRect extent(0, 0, painter.fontMetrics().horizontalAdvance(text), painter.fontMetrics().height());
    extent.moveCenter(client.center());
    FrameWithFocusBrush(painter, extent.adjusted(-2, -2, 2, 2));
  }
}

void TKWContactsTable::DrawItems(QPainter& painter) {
  for (int i = 0; i < items_->GetCount(); ++i) DrawItem(painter, items_->GetItem(i));
}

void TKWContactsTable::DrawItem(QPainter& painter, TKWContactsTableItem* item) {
  const QRect r = ItemRect(item);
  // Skips cards scrolled out at either side, for custom drawing too.
  if (r.left() + r.width() <= 0 || r.left() >= ClientWidth()) return;
  const bool rtl = IsRightToLeft();
  // With custom drawing on but no handler connected, the built-in drawing is used.
  if (custom_drawing_ && Connected(QMetaMethod::fromSignal(&TKWContactsTable::OnDrawItem))) {
    emit OnDrawItem(&painter, item, r);
  } else {
    // hide_selection_ takes effect when neither the table nor its editor has the focus, so the
    // card stays highlighted while one of its lines is edited.
    const bool selected = item == selected_ && !(hide_selection_ && !HasFocusInside());
    const QRect caption(r.left(), r.top(), r.width(), caption_height_);
    painter.fillRect(caption, selected ? selection_color_ : caption_color_);
    painter.setFont(caption_font_.Font);
    painter.setPen(selected ? selection_text_color_ : caption_font_.Color);
    DrawTextLine(painter, caption.adjusted(2, 0, -2, 0), item->Caption(), rtl);

    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    const TStringList& lines = item->SubItems();
    for (int i = 0; i < lines.Count(); ++i) {
      painter.fillRect(LineBand(item, i), color_);
      const std::string& line = lines[i];
      const size_t eq = line.find('=');
      if (eq == std::string::npos) {
        DrawTextLine(painter, LineBand(item, i).adjusted(3, 0, -3, 0), line, rtl);
      } else {
        DrawTextLine(painter, LabelPart(item, i).adjusted(3, 0, -3, 0), line.substr(0, eq), rtl);
        DrawTextLine(painter, ValuePart(item, i).adjusted(3, 0, -3, 0), line.substr(eq + 1), rtl);
      }
    }
  }
  // Both frames are drawn after the card's contents and also over cards painted by OnDrawItem, so
  // a handler need not draw them.
  if (item->Editing() && item == edited_item_ && edited_sub_item_ >= 0 &&
      edited_sub_item_ < item->SubItems().Count())
    FrameWithFocusBrush(painter, LineBand(item, edited_sub_item_));
  if (HasFocusInside() && item == focused_item_)
    FrameWithFocusBrush(painter, r.adjusted(-2, -2, 2, 2));
}

void TKWContactsTable::DrawDividers(QPainter& painter) {
  painter.setPen(QPen(dividers_color_, 1, Qt::SolidLine));
  const TKWColumnMetrics m = Metrics();
  // Dividers are numbered from 1, one per column; mouseMoveEvent uses the same numbers for
  // sized_divider_.
  for (int i = 1; i <= column_count_; ++i) {
    const int x = m.DividerX(i);
    if (x >= 0 && x < ClientWidth())
      painter.drawLine(x, border_width_, x, ClientHeight() - border_width_ - 1);
  }
}

// ---- input ----

bool TKWContactsTable::HasFocusInside() const {
  return hasFocus() || (editor_ && editor_->hasFocus());
}

void TKWContactsTable::RepaintFocusCards() {
  // Without cards the focus shows around the empty text, so the whole viewport is repainted;
  // otherwise the selected and focused cards are what change with the focus.
  if (items_->GetCount() == 0) {
    viewport()->update();
    return;
  }
  if (selected_) selected_->Repaint();
  if (focused_item_) focused_item_->Repaint();
}

void TKWContactsTable::resizeEvent(QResizeEvent* event) {
  // The client height decides how the cards break into columns, so they are placed before the
  // scroll width is computed for the new size.
  ArrangeItems();
  UpdateScrollWidth();
  QAbstractScrollArea::resizeEvent(event);
}

void TKWContactsTable::mousePressEvent(QMouseEvent* event) {
  StopHint();
  event->accept();
  setFocus(Qt::MouseFocusReason);
  // Accepting an edit can remove a line and move the cards, so it happens before the click is
  // matched to a card.
  EndEdit(true);
  const QPoint pos = event->position().toPoint();
  // over_divider_ and sized_divider_ come from the latest mouse move. Starting a drag leaves the
  // selection alone.
  if (event->button() == Qt::LeftButton && over_divider_) {
    sizing_ = true;
    return;
  }
  if (event->button() == Qt::LeftButton ||
      (event->button() == Qt::RightButton && right_click_select_))
    SelectAndFocus(ItemAtPos(pos.x(), pos.y()));
}

void TKWContactsTable::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends this event in place of the second press, so the press handling has to be run from
  // here.
  mousePressEvent(event);
  emit OnDblClick();
}

void TKWContactsTable::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  const QPoint pos = event->position().toPoint();
  const TKWColumnMetrics m = Metrics();
  if (sizing_) {
    // The layout follows the mouse during the drag; the next move starts from freshly read
    // metrics.
    SetColumnWidth(m.SizedColumnWidth(sized_divider_, pos.x()));
    return;
  }
  over_divider_ = false;
  if (allow_sizing_) {
    for (int i = 1; i <= column_count_; ++i) {
      // With a grip of 4, a divider at x = 112 reacts from 109 to 115.
      if (std::abs(pos.x() - m.DividerX(i)) < kDividerGrip) {
        over_divider_ = true;
        sized_divider_ = i;
      }
    }
  }
  if (over_divider_) {
    viewport()->setCursor(Qt::SplitHCursor);
    return;
  }
  TKWContactsTableItem* item = ItemAtPos(pos.x(), pos.y());
  if (!item) {
    StopHint();
    viewport()->setCursor(Qt::ArrowCursor);
    return;
  }
  // Compared before hover_item_ is updated, so the pause starts on entering a card and moves
  // within it do not restart it.
  if (item != hover_item_ && items_hints_) {
    hint_window_->hide();
    show_hint_timer_.start(kHintPause);
  }
  hover_item_ = item;
  const int line = LineAtY(item, pos.y());
  bool can_edit = !read_only_;
  // Here the answer just picks the cursor, so OnEditingSubItem handlers are called on mouse moves
  // over lines, not merely when an edit is about to begin.
  if (line >= 0) emit OnEditingSubItem(item, line, can_edit);
  viewport()->setCursor(line >= 0 && can_edit ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void TKWContactsTable::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (sizing_) {
    sizing_ = false;
    // Reported once at the end of a drag, not for the widths passed through on the way.
    emit OnColumnSized(column_width_);
    return;
  }
  if (event->button() != Qt::LeftButton || !selected_ || read_only_) return;
  const QPoint pos = event->position().toPoint();
  const int line = LineAtY(selected_, pos.y());
  // Editing opens on release; by then the press has updated the selection and closed any earlier
  // editor.
  if (line >= 0 && BeginEdit(selected_, line)) {
    // Put the caret where the user clicked.
    const QPoint at = editor_->mapFrom(viewport(), pos);
    editor_->setCursorPosition(editor_->cursorPositionAt(at));
  }
}

void TKWContactsTable::keyPressEvent(QKeyEvent* event) {
  StopHint();
  const int count = items_->GetCount();
  if (count == 0) {
    event->ignore();
    return;
  }
  const int last = count - 1;
  // -1 stands for no focused card and suits the clamping below: Down gives min(-1 + 1, last) = 0,
  // the first card. With five cards and the focus on position 3, PageDown gives min(6, 4) = 4.
  const int at = focused_item_ ? items_->IndexOf(focused_item_) : -1;
  TKWContactsTableItem* target = nullptr;
  switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      EndEdit(true);
      // The edit is stored first, then the key is passed on for the parent to handle.
      event->ignore();
      return;
    case Qt::Key_Escape:
      EndEdit(false);
      return;
    case Qt::Key_PageUp: target = items_->GetItem(std::max(at - 3, 0)); break;
    case Qt::Key_PageDown: target = items_->GetItem(std::min(at + 3, last)); break;
    case Qt::Key_Up: target = items_->GetItem(std::max(at - 1, 0)); break;
    case Qt::Key_Down: target = items_->GetItem(std::min(at + 1, last)); break;
    case Qt::Key_Home: target = items_->First(); break;
    case Qt::Key_End: target = items_->Last(); break;
    case Qt::Key_Left:
      target = ItemToLeft(focused_item_);
      // No focused card, or no column on that side: selection and focus stay, and the key still
      // counts as handled.
      if (!target) return;
      break;
    case Qt::Key_Right:
      target = ItemToRight(focused_item_);
      if (!target) return;
      break;
    default:
      event->ignore();
      return;
  }
  SelectAndFocus(target);
}

void TKWContactsTable::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  RepaintFocusCards();
}

void TKWContactsTable::focusOutEvent(QFocusEvent* event) {
  // A switch to another window or an opening popup leaves an edit open; other losses of focus
  // store it.
  QAbstractScrollArea::focusOutEvent(event);
  // Handing the focus to the in-place editor keeps editing.
  if (!(editor_ && QApplication::focusWidget() == editor_.data()) &&
      event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
    EndEdit(true);
  RepaintFocusCards();
}

void TKWContactsTable::leaveEvent(QEvent* event) {
  QAbstractScrollArea::leaveEvent(event);
  // No more mouse moves arrive once the pointer has left, so a pending or visible hint has to be
  // dropped here.
  StopHint();
}

void TKWContactsTable::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // A change of direction mirrors the columns and the scroll position. A font change needs just a
  // repaint here, as line and caption heights are settings and do not follow the font.
  if (event->type() == QEvent::LayoutDirectionChange) ItemsChanged();
  if (event->type() == QEvent::FontChange) viewport()->update();
}
