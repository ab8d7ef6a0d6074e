// The appointment list and the block drawing the calendar views share.
#include "platform/gui/appointment_list.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// Stores the entries the calendar views draw and tells the views when something changes. Changes
// to entries, images or the current entry end in Notify, which drops the cached days and raises
// Changed, or marks it pending while an update is open. A new date goes past Notify and raises
// DateChange and Changed at once. Views ask ItemsOn for indexes and pass entries to
// DrawAppointmentBlock. The half second allowed after midnight in the day note test absorbs
// rounding in the fractional day.
bool TFEAppointment::IsDayNote() const {
  return Start - std::floor(Start) < 0.5 / 86400.0 && Duration <= 1;
}

TFEAppointmentList::TFEAppointmentList(QObject* parent) : QObject(parent) {}

int TFEAppointmentList::Add(const TFEAppointment& Item) {
  items_.push_back(Item);
  Notify();
  return Count() - 1;
}

void TFEAppointmentList::Delete(int Index) {
  items_.erase(items_.begin() + Index);
  // The current index follows its entry: with 3 current, deleting 1 makes it 2, and deleting 3
  // selects none.
  if (currentItem_ == Index)
    currentItem_ = -1;
  else if (currentItem_ > Index)
    --currentItem_;
  Notify();
}

void TFEAppointmentList::RemoveIf(const std::function<bool(const TFEAppointment&)>& Remove) {
  // One pass that moves the kept entries forward: a reload replaces tens of thousands of
  // entries, which deleting one at a time would shift again for every one.
  int kept = 0, current = -1;
  for (int i = 0; i < Count(); ++i) {
    if (Remove(items_[i])) continue;
    // With A, B, C, D and C current, removing B and D moves C to index 1, and current becomes 1
    // too.
    if (i == currentItem_) current = kept;
    // An entry already in place is skipped, as moving it onto itself could lose its strings.
    if (kept != i) items_[kept] = std::move(items_[i]);
    ++kept;
  }
  // Nothing was removed, so the views get no signal and the cached days stay valid.
  if (kept == Count()) return;
  items_.resize(kept);
  currentItem_ = current;
  Notify();
}

void TFEAppointmentList::Clear() {
  items_.clear();
  currentItem_ = -1;
  Notify();
}

void TFEAppointmentList::Assign(const TFEAppointmentList& Source) {
  items_ = Source.items_;
  if (currentItem_ >= Count()) currentItem_ = -1;
  Notify();
}

void TFEAppointmentList::BeginUpdate() { ++updating_; }

void TFEAppointmentList::EndUpdate() {
  // Nested updates report at the outermost end, and an extra EndUpdate does nothing. The flag is
  // cleared before the signal, so a slot may open an update of its own.
  if (updating_ > 0 && --updating_ == 0 && pendingChange_) {
    pendingChange_ = false;
    emit Changed();
  }
}

void TFEAppointmentList::Notify() {
  // Dropped even inside an update, so HasItemOn answers correctly before Changed is raised.
  daysKnown_ = false;
  if (updating_ > 0)
    pendingChange_ = true;
  else
    emit Changed();
}

void TFEAppointmentList::SetCurrentDate(TDateTime Date) {
  Date = std::floor(Date);
  if (Date == currentDate_) return;
  currentDate_ = Date;
  emit DateChange(this);
  emit Changed();
}

void TFEAppointmentList::SetCurrentItem(int Index) {
  if (Index < 0 || Index >= Count()) Index = -1;
  if (Index == currentItem_) return;
  currentItem_ = Index;
  Notify();
}

const TFEAppointment* TFEAppointmentList::Current() const {
  // Points into items_, so adding or removing entries can invalidate it.
  return currentItem_ >= 0 ? &items_[currentItem_] : nullptr;
}

std::vector<int> TFEAppointmentList::ItemsOn(TDateTime Day) const {
  Day = std::floor(Day);
  std::vector<int> result;
  for (int i = 0; i < Count(); ++i)
    if (std::floor(items_[i].Start) == Day) result.push_back(i);
  // The stable sort leaves entries with the same start in list order.
  std::stable_sort(result.begin(), result.end(), [this](int a, int b) {
    const bool na = items_[a].IsDayNote(), nb = items_[b].IsDayNote();
    if (na != nb) return na;
    return items_[a].Start < items_[b].Start;
  });
  return result;
}

bool TFEAppointmentList::HasItemOn(TDateTime Day) const {
  if (!daysKnown_) {
    days_.clear();
    days_.reserve(items_.size());
    for (const TFEAppointment& item : items_) {
      // A NaN would also break the ordering that the sort and the binary search rely on.
      const double day = std::floor(item.Start);
      if (!std::isnan(day)) days_.push_back(day);  // never equal to a day
    }
    std::sort(days_.begin(), days_.end());
    daysKnown_ = true;
  }
  return std::binary_search(days_.begin(), days_.end(), std::floor(Day));
}

void TFEAppointmentList::SetImages(std::vector<QPixmap> Images) {
  images_ = std::move(Images);
  Notify();
}

const QPixmap* TFEAppointmentList::Image(int Index) const {
  // A null pixmap counts as no picture, so the caller has just the pointer to test.
  if (Index < 0 || Index >= static_cast<int>(images_.size()) || images_[Index].isNull())
    return nullptr;
  return &images_[Index];
}

namespace {

// The bar colour tells own appointments (tag 0 or more) from entries of other areas.
QColor BarColor(const TFEAppointment& Item) {
  switch (Item.Tag) {
    case -6: return QColor(0x2e, 0x8b, 0x57);  // expenses
    case -5: return QColor(0xc0, 0x40, 0x80);  // anniversaries
    case -4: return QColor(0xd0, 0x80, 0x20);  // planner
    case -2: return QColor(0x80, 0x60, 0xc0);  // tasks
    default: return QColor(0x30, 0x60, 0xb0);
  }
}

}  // namespace

void DrawAppointmentBlock(QPainter& Painter, const QRect& Block, const TFEAppointment& Item,
                          const TFEAppointmentList& List, bool Selected, bool WithTime) {
  if (Block.width() < 4 || Block.height() < 4) return;
  Painter.save();
  // Intersecting keeps a clip the caller has already set in force.
  Painter.setClipRect(Block, Qt::IntersectClip);
  const QColor bar = BarColor(Item);
  auto towardWhite = [&bar](double t) {
    return QColor::fromRgbF(bar.redF() + (1 - bar.redF()) * t, bar.greenF() + (1 - bar.greenF()) * t,
                            bar.blueF() + (1 - bar.blueF()) * t);
  };
  Painter.fillRect(Block, towardWhite(Selected ? 0.55 : 0.82));
  Painter.fillRect(QRect(Block.left(), Block.top(), 4, Block.height()), bar);
  Painter.setPen(Selected ? QPen(bar.darker(160), 2) : QPen(towardWhite(0.4)));
  Painter.drawRect(Block.adjusted(0, 0, -1, -1));
  int x = Block.left() + 7;
  const int line = Painter.fontMetrics().height();
  const int top = Block.top() + 1;
  if (const QPixmap* image = List.Image(Item.ImageIndex)) {
    const int side = std::min(16, std::max(8, line - 1));
    Painter.drawPixmap(QRect(x, top + (line - side) / 2, side, side), *image);
    x += side + 3;
  }
  Painter.setPen(QColor(0x10, 0x10, 0x30));
  QString text = QString::fromStdString(Item.Text);
  if (WithTime && !Item.IsDayNote())
    text = QString::fromStdString(FormatDateTime("t", Item.Start)) + "  " + text;
  const QRect textRect(x, top, Block.right() - x - 2, Block.height() - 2);
  // The inner max avoids a division by zero. A block 40 high with lines of 15 leaves 38 for text,
  // so two lines and word wrap; a single line is cut with an ellipsis.
  const int lines = std::max(1, textRect.height() / std::max(1, line));
  if (lines == 1) {
    Painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop,
                     Painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
  } else {
    Painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
  }
  Painter.restore();
}
