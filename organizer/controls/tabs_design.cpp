// The side tab strip: keeps its tabs and look, computes the tab size and the window of tabs
// shown, draws background and tabs into an image of the control's size with the tab drawing
// library (tab_draw_lib.h), and turns clicks into tab changes and the scroll buttons' clicks
// into moves of the window.
#include "organizer/controls/tabs_design.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QTransform>

#include <algorithm>
#include <filesystem>

#include "organizer/controls/tab_draw_lib.h"
#include "organizer/controls/tab_resources.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"

namespace {

bool IsVertical(TTabPosition position) {
  return position == TTabPosition::taLeft || position == TTabPosition::taRight;
}

// Keeps the divisor in TabsDesignMetrics at 1 or more, so a stored Visible of 0 can't cause a
// division by zero.
int VisibleOf(const TTabsDesignData& look) { return std::max(look.Visible, 1); }

// A scroll glyph by name; the row's glyphs are the column's turned a quarter.
QIcon ScrollIcon(const std::string& name) {
  QImage glyph = TabResourceBitmap(name);
  // The artwork is named for the column, so "hnextbtn_" falls back to "vnextbtn_", turned a
  // quarter anticlockwise.
  if (glyph.isNull() && name[0] == 'h')
    glyph = TabResourceBitmap("v" + name.substr(1)).transformed(QTransform().rotate(-90));
  QPixmap pixmap = QPixmap::fromImage(glyph);
  // The glyphs come on a white ground; masking white out lets the button's face show through.
  pixmap.setMask(pixmap.createMaskFromColor(Qt::white));
  return QIcon(pixmap);
}

}  // namespace

TTabsDesignData::TTabsDesignData() {
  // With the error code overload a missing current directory doesn't throw; the folder is then
  // empty and the name is plain "tab.wav".
  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  SoundFileName = (folder / "tab.wav").string();
}

TTabsDesignMetrics TabsDesignMetrics(const TTabsDesignData& look, int Width, int Height, int count) {
  TTabsDesignMetrics m;
  const int visible = VisibleOf(look);
  const int sw = look.Shadow ? look.ShadowWidth : 0;
  m.Scroll = visible < count;
  const int buttons = m.Scroll ? look.Width / 2 : 0;
  if (IsVertical(look.Position)) {
    m.TabW = look.Width;
    // Neighbouring tabs overlap by 8 pixels, so `visible` tabs take visible * (TabH - 8) + 8. With
    // the default look in a strip 200 high and no scrolling, (200 - 3 - 8) / 4 + 8 gives 55: the
    // tabs start 47 apart and the fourth ends at 196. A fifth tab reserves 10 more for the
    // buttons, and TabH drops to 52.
    m.TabH = (Height - sw - buttons - 8) / visible + 8;
  } else {
    m.TabH = look.Width;
    m.TabW = (Width - sw - buttons - 8) / visible + 8;
  }
  return m;
}

// For firstTab 2, visible 4, tabIndex 3 and count 8 the order is 2, 5, 4, 3. A current tab before
// the window leaves the first loop empty, one after it leaves the second empty, and without tabs
// both are.
std::vector<int> TabDrawOrder(int firstTab, int visible, int tabIndex, int count) {
  std::vector<int> order;
  const int last = std::min(firstTab + std::max(visible, 1), count) - 1;
  for (int n = firstTab; n <= std::min(tabIndex - 1, last); ++n) order.push_back(n);
  for (int n = last; n >= std::max(firstTab, tabIndex); --n) order.push_back(n);
  return order;
}

// ---- the tab list ----

int TTabAccess::Count() const { return static_cast<int>(strip_->tab_list_.size()); }

// The index check for the whole list: the methods that read or change a single tab come through
// here. The pointer stays owned by the strip and dies with the tab.
TTab* TTabAccess::Objects(int Index) const {
  if (Index < 0 || Index >= Count()) throw Exception(Format("List index out of bounds (%d)", Index));
  return strip_->tab_list_[Index].get();
}

std::string TTabAccess::Strings(int Index) const { return Objects(Index)->TabData().Caption; }

void TTabAccess::SetStrings(int Index, const std::string& Caption) {
  Objects(Index)->TabData().Caption = Caption;
  strip_->Redraw();
}

// Resets the indexes directly, so OnTabChange is not asked and can't keep a freed tab current.
void TTabAccess::Clear() {
  strip_->tab_list_.clear();
  strip_->tab_index_ = 0;
  strip_->first_tab_ = 0;
  strip_->Redraw();
}

void TTabAccess::Delete(int Index) {
  Objects(Index);  // checks the index
  strip_->tab_list_.erase(strip_->tab_list_.begin() + Index);
  // Runs after the erase, so a listener of OnTabChange already sees the shorter list. Nothing is
  // asked when tab 0 is already current or no tab is left.
  strip_->SetTabIndex(0);
  // The current tab must stay a tab even when the change to the first was refused.
  if (strip_->tab_index_ >= Count()) strip_->SetCurrent(std::max(Count() - 1, 0));
  // Fewer tabs may leave the window starting past the end; its start is pulled back to an existing
  // tab, or to 0 for an empty list.
  strip_->first_tab_ = std::clamp(strip_->first_tab_, 0, std::max(Count() - 1, 0));
  strip_->Redraw();
}

// Index == Count() appends. When Index is already the current index, as with the first tab of an
// empty list, SetTabIndex returns without asking and the new tab is current by its position.
void TTabAccess::Insert(int Index, const std::string& Caption) {
  if (Index < 0 || Index > Count()) throw Exception(Format("List index out of bounds (%d)", Index));
  auto tab = std::make_unique<TTab>();
  tab->TabData().Caption = Caption;
  strip_->tab_list_.insert(strip_->tab_list_.begin() + Index, std::move(tab));
  strip_->SetTabIndex(Index);
  // Needed even after SetTabIndex, which doesn't draw when the change is ignored or refused.
  strip_->Redraw();
}

// The current index is a position and stays put, so swapping the current tab makes the other one
// current.
void TTabAccess::Move(int a, int b) {
  Objects(a);
  Objects(b);
  std::swap(strip_->tab_list_[a], strip_->tab_list_[b]);
  strip_->Redraw();
}

// With duplicate captions the first one wins.
int TTabAccess::IndexOf(const std::string& Caption) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Strings(i), Caption)) return i;
  return -1;
}

// Each Add selects its new tab, so OnTabChange is asked along the way and, if nothing is refused,
// the last tab ends up current. Eight captions with Visible 4 leave tab 7 current and the window
// starting at 4.
void TTabAccess::Assign(const TStringList& captions) {
  Clear();
  for (int i = 0; i < captions.Count(); ++i) Add(captions[i]);
}

// ---- the strip ----

TTabsDesign::TTabsDesign(QWidget* parent, TSoundSink& sounds) : QWidget(parent), sounds_(sounds) {
  // paintEvent covers the control with the finished image, so Qt needn't clear the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, moves would arrive only while a button is held, and the cursor and hint
  // wouldn't follow the mouse.
  setMouseTracking(true);
  auto makeButton = [this](void (TTabsDesign::*click)()) {
    auto* button = new QToolButton(this);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(false);
    button->setIconSize(QSize(5, 5));
    button->resize(0, 0);
    button->hide();
    connect(button, &QToolButton::clicked, this, click);
    return button;
  };
  next_ = makeButton(&TTabsDesign::ScrollNext);
  prior_ = makeButton(&TTabsDesign::ScrollPrior);
  // The strip starts with one default tab, which makes the initial index 0 valid. The buttons
  // above must exist before the first Redraw, which sizes them.
  tab_list_.push_back(std::make_unique<TTab>());
  resize(25, 200);
  // Qt holds back the resize event of a hidden widget, so the image and metrics are made here
  // explicitly.
  Redraw();
}

TTabsDesign::~TTabsDesign() = default;

bool TTabsDesign::Vertical() const { return IsVertical(tabs_.Position); }

std::string TTabsDesign::ActiveTab() const {
  if (tab_index_ < 0 || tab_index_ >= tabs_list_.Count()) return "";
  return tabs_list_.Strings(tab_index_);
}

void TTabsDesign::SetActiveTab(const std::string& Name) {
  const int index = tabs_list_.IndexOf(Name);
  if (index >= 0) SetTabIndex(index);
}

void TTabsDesign::SetQuality(TQuality Value) {
  quality_ = Value;
  Redraw();
}

void TTabsDesign::SetTabs(const TTabsDesignData& Value) {
  // Must be worked out before the assignment, because Vertical() reads the old look.
  const bool turned = IsVertical(Value.Position) != Vertical();
  tabs_ = Value;
  if (turned) resize(height(), width());
  Redraw();
}

void TTabsDesign::SetTabsList(const TStringList& Value) {
  tabs_list_.Assign(Value);
  Redraw();
}

TTabDesignData& TTabsDesign::GetTabData(int Index) { return tabs_list_.Objects(Index)->TabData(); }

// Moves the window just far enough to show tab v, without asking or redrawing. With four visible
// from 0, v = 6 moves the start to 3; a later v = 1 moves it back to 1. Callers pass a valid
// index, or 0 for an empty list.
void TTabsDesign::SetCurrent(int v) {
  tab_index_ = v;
  const int visible = VisibleOf(tabs_);
  if (v > first_tab_ + visible - 1) first_tab_ = v - visible + 1;
  if (tab_index_ < first_tab_) first_tab_ = tab_index_;
}

void TTabsDesign::SetTabIndex(int Value) {
  if (Value == tab_index_ || Value < 0 || Value >= tabs_list_.Count()) return;
  bool allow = true;
  // The listener answers by writing to `allow`, so it must be connected directly; the value is
  // read as soon as the signal returns.
  emit OnTabChange(this, Value, allow);
  if (!allow) return;
  SetCurrent(Value);
  Redraw();
}

bool TTabsDesign::UpdateScrollButtons() {
  const int count = tabs_list_.Count();
  const int visible = VisibleOf(tabs_);
  if (visible >= count) {
    next_->resize(0, 0);
    prior_->resize(0, 0);
    next_->hide();
    prior_->hide();
    return false;
  }
  const bool vertical = Vertical();
  next_->setIcon(ScrollIcon(vertical ? "vnextbtn_" : "hnextbtn_"));
  prior_->setIcon(ScrollIcon(vertical ? "vpriorbtn_" : "hpriorbtn_"));
  next_->resize(10, 10);
  prior_->resize(10, 10);
  // In a column the buttons sit side by side at the bottom, in a row one above the other at the
  // right end. Their 10 pixels match the Width / 2 that TabsDesignMetrics sets aside at the
  // default Width of 20.
  switch (tabs_.Position) {
    case TTabPosition::taLeft:
      prior_->move(0, height() - 10);
      next_->move(prior_->width(), height() - 10);
      break;
    case TTabPosition::taRight:
      prior_->move(width() - tabs_.Width, height() - 10);
      next_->move(width() - tabs_.Width + 10, height() - 10);
      break;
    case TTabPosition::taTop:
      next_->move(width() - 10, 0);
      prior_->move(width() - 10, prior_->width());
      break;
    case TTabPosition::taBottom:
      next_->move(width() - 10, height() - tabs_.Width);
      prior_->move(width() - 10, height() - tabs_.Width + 10);
      break;
  }
  prior_->setEnabled(first_tab_ != 0);
  // Next goes grey when the window ends at the last tab: with 6 tabs and 4 visible, at first_tab_
  // 2.
  next_->setEnabled(visible + first_tab_ != count);
  next_->show();
  prior_->show();
  return true;
}

void TTabsDesign::DrawBackground() {
  // At least 1 x 1, since a QImage of zero size is null and can't be drawn on.
  image_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  if (tabs_.BackgroundBmpMode && !tabs_.BackgroundBmp.isNull())
    TileBitmap(image_, 0, 0, image_.width(), image_.height(), tabs_.BackgroundBmp);
  else
    image_.fill(tabs_.BackgroundColor);
}

void TTabsDesign::DrawTabs() {
  const int count = tabs_list_.Count();
  UpdateScrollButtons();
  // Kept in the member because TabAt uses the same sizes to find the tab under the mouse.
  metrics_ = TabsDesignMetrics(tabs_, width(), height(), count);
  const int tabW = metrics_.TabW;
  const int tabH = metrics_.TabH;
  const TPixelMode mode = ModeOf(quality_);
  for (int n : TabDrawOrder(first_tab_, tabs_.Visible, tab_index_, count)) {
    const int o = n - first_tab_;
    QRect box;
    switch (tabs_.Position) {
      case TTabPosition::taLeft: box = QRect(0, o * (tabH - 8), tabW, tabH); break;
      case TTabPosition::taRight: box = QRect(width() - tabW, o * (tabH - 8), tabW, tabH); break;
      case TTabPosition::taTop: box = QRect(o * (tabW - 8), 0, tabW, tabH); break;
      case TTabPosition::taBottom: box = QRect(o * (tabW - 8), height() - tabH, tabW, tabH); break;
    }
    if (n == tab_index_) {
      if (Vertical()) box.setWidth(box.width() + 1);
      else box.setHeight(box.height() + 1);
      // The box has just grown by one pixel on its right; the shift keeps the attached right edge
      // in place, so the extra pixel sticks out on the free left side.
      if (tabs_.Position == TTabPosition::taRight) box.translate(-1, 0);
    }
    const TTabDesignData& tab = GetTabData(n);
    DrawTab(image_, box.x(), box.y(), box.width(), box.height(), tab.Caption, tabs_.FontName, tabs_.FontSize,
            tab.TextColor, tab.Color, tab.Bmp, tab.BmpMode, tabs_.Style, tabs_.Position, tabs_.Shadow,
            tabs_.ShadowWidth, tabs_.ShadowIntensity, false, mode);
  }
  if (!tabs_.Shadow) return;
  const int sw = tabs_.ShadowWidth;
  // The band along the page starts where the current tab ends. With tabs 55 high, 47 apart, and
  // the second one current, 8 + 2 * 47 = 102, which is also 47 + 55. A current tab before the
  // window drops the 8, so the band covers the strip from its start.
  const int c = tab_index_ < first_tab_ ? 0 : 8;
  const int past = tab_index_ - first_tab_ + 1;
  if (tabs_.Position == TTabPosition::taLeft)
    ShadeRect(image_, 0, c + past * (tabH - 8), sw - 1, height(), -tabs_.ShadowIntensity, mode);
  if (tabs_.Position == TTabPosition::taTop)
    ShadeRect(image_, c + past * (tabW - 8), 0, width(), sw - 1, -tabs_.ShadowIntensity, mode);
}

void TTabsDesign::Redraw() {
  DrawBackground();
  DrawTabs();
  update();
}

void TTabsDesign::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  canvas.drawImage(0, 0, image_);
}

void TTabsDesign::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Redraw();
}

void TTabsDesign::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  Redraw();
}

int TTabsDesign::TabAt(int X, int Y) const {
  const int count = tabs_list_.Count();
  const int tabW = metrics_.TabW;
  const int tabH = metrics_.TabH;
  const int p = Vertical() ? tabH : tabW;
  // Guards the division below against tabs no larger than their overlap.
  if (p - 8 <= 0) return -1;
  const int v = Vertical() ? Y - 8 : X - 8;
  // The 8 pixels two tabs share count for the earlier one. At a pitch of 47, Y = 54 still gives
  // the first tab shown and Y = 55 the second; Y = 3 gives -5 / 47, which truncates to 0 and so
  // hits the first.
  const int n = static_cast<int>(static_cast<double>(v) / (p - 8)) + first_tab_;
  const int m = std::min(VisibleOf(tabs_), count);
  QRect area;  // edges included
  switch (tabs_.Position) {
    case TTabPosition::taLeft: area = EdgeRect(0, 0, tabW, (tabH - 8) * m + 8); break;
    case TTabPosition::taRight: area = EdgeRect(width() - tabW, 0, width(), (tabH - 8) * m + 8); break;
    case TTabPosition::taTop: area = EdgeRect(0, 0, (tabW - 8) * m + 8, tabH); break;
    case TTabPosition::taBottom: area = EdgeRect(0, height() - tabH, (tabW - 8) * m + 8, height()); break;
  }
  if (!PointInRect(X, Y, area) || n < first_tab_ || n > count - 1) return -1;
  return n;
}

void TTabsDesign::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  const QPoint point = event->position().toPoint();
  const int n = TabAt(point.x(), point.y());
  if (n < 0 || n == tab_index_) return;
  SetTabIndex(n);
  // OnTabChange may have refused the change; then no sound is played.
  if (tab_index_ != n) return;
  const TTabDesignData& tab = GetTabData(n);
  if (tab.Sound)
    PlayTabSound(sounds_, tab.SoundFileName, SND_ASYNC);
  else if (tabs_.Sound)
    PlayTabSound(sounds_, tabs_.SoundFileName, SND_ASYNC);
}

void TTabsDesign::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  const QPoint point = event->position().toPoint();
  const int n = TabAt(point.x(), point.y());
  setCursor(CursorFromSlot(n >= 0 ? tabs_.TabsCursor : tabs_.BkCursor));
  const QString hint = QString::fromStdString(n >= 0 ? GetTabData(n).Hint : tabs_.BkHint);
  if (toolTip() != hint) setToolTip(hint);
}

// Moves only the window; the current tab stays and may scroll out of sight. With 6 tabs and 4
// visible the start stops at 2.
void TTabsDesign::ScrollNext() {
  if (first_tab_ >= tabs_list_.Count() - VisibleOf(tabs_)) return;
  ++first_tab_;
  Redraw();
}

void TTabsDesign::ScrollPrior() {
  if (first_tab_ <= 0) return;
  --first_tab_;
  Redraw();
}
