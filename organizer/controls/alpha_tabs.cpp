// Letter index strip: selection with veto, the strip picture drawn with DrawAlphaTab, mouse
// hit tests on the letter pitch, the tab sound through the injected sink, and the 26-page
// notebook that follows a strip. Built on the tab drawing library; knows no other control.
#include "organizer/controls/alpha_tabs.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

#include "organizer/controls/tab_draw_lib.h"
#include "platform/core/exception.h"

namespace {
constexpr int kLetters = 26;
// Look numbers beyond this make no strip; holding them here keeps sums inside an int.
constexpr int kLookLimit = 1000000;
// A TabsWidth of -2147483648 becomes -1000000, so a sum such as Width - TabsWidth stays far from
// the int limits.
int Sane(int Value) { return std::clamp(Value, -kLookLimit, kLookLimit); }
}  // namespace

// ---- Geometry --------------------------------------------------------------------------------

int TAlphaTabsGeometry::Pitch() const { return ((Vertical() ? Height : Width) + kLetters) / kLetters; }

// Neighbouring letters share a pixel, so 26 of them take 26 * Pitch less 25 overlaps: a pitch of
// 16 gives 391. The depth is that of an unselected tab, so the extra depth of a wider selected tab
// does not react to the mouse.
QRect TAlphaTabsGeometry::TabArea() const {
  const int end = kLetters * Pitch() - 25;
  switch (Position) {
    case TTabPosition::taLeft: return EdgeRect(0, 0, TabsWidth, end);
    case TTabPosition::taRight: return EdgeRect(Width - TabsWidth, 0, Width, end);
    case TTabPosition::taTop: return EdgeRect(0, 0, end, TabsWidth);
    case TTabPosition::taBottom: return EdgeRect(0, Height - TabsWidth, end, Height);
  }
  return QRect();
}

// A strip shorter than 26 pixels has pitch 1 and step 0, so the step test must come before the
// division. At pitch 16 the step is 15: Y 374 gives 24 + 1 = 25 and Y 375 gives 26.
int TAlphaTabsGeometry::SlotAt(int X, int Y) const {
  const int step = Pitch() - 1;
  if (step <= 0 || !PointInRect(X, Y, TabArea())) return 0;
  return (Vertical() ? Y : X) / step + 1;
}

// The included end edge and the overlap leave a slot past Z: at pitch 16, Y 390 is still inside
// the area but gives 390 / 15 + 1 = 27, which becomes 0 here.
int TAlphaTabsGeometry::LetterAt(int X, int Y) const {
  const int slot = SlotAt(X, Y);
  return slot <= kLetters ? slot : 0;
}

// With Correction, TabIndex 1 gives 0 and TabIndex 0 gives -1; AlphaTabsDrawOrder takes both as no
// selected letter.
int AlphaSelectedLetter(int TabIndex, bool Correction) { return Correction ? TabIndex - 1 : TabIndex; }

// Each later tab is painted over the shared pixel of its neighbour, so the selected letter comes
// last to lie on top of both sides. For moAll with letter 3 the order is Z down to D, then B, A,
// and finally C.
std::vector<TAlphaTabDraw> AlphaTabsDrawOrder(TAlphaTabMode Mode, int Selected) {
  std::vector<TAlphaTabDraw> order;
  const bool upper = Mode == TAlphaTabMode::moUpper || Mode == TAlphaTabMode::moAll;
  const bool lower = Mode == TAlphaTabMode::moLower || Mode == TAlphaTabMode::moAll;
  if (upper && Selected + 1 <= kLetters)
    for (int k = kLetters; k >= std::max(Selected + 1, 1); --k) order.push_back({k, false});
  if (lower)
    for (int k = std::min(Selected - 1, kLetters); k >= 1; --k) order.push_back({k, false});
  if (Selected > 0 && Selected <= kLetters) order.push_back({Selected, true});
  return order;
}

// ---- TAlphaNoteBook --------------------------------------------------------------------------

TAlphaNoteBook::TAlphaNoteBook(QWidget* Parent) : QStackedWidget(Parent) {
  for (int k = 1; k <= kLetters; ++k) {
    // The letter is kept as the page's object name, where PageName reads it back; 64 + 1 is the
    // code of "A". Page index k - 1 belongs to letter k.
    auto page = std::make_unique<QWidget>();
    page->setObjectName(QString(QChar(64 + k)));
    addWidget(page.release());  // the stack owns its pages
  }
  setCurrentIndex(0);
}

void TAlphaNoteBook::SetPageIndex(int Index) {
  // SetTabIndex passes -1 when no letter is selected, and the page shown before then stays.
  if (Index >= 0 && Index < count()) setCurrentIndex(Index);
}

std::string TAlphaNoteBook::PageName(int Index) const {
  Assert(Index >= 0 && Index < count(), "Letter page index out of range", "alpha_tabs");
  return widget(Index)->objectName().toStdString();
}

// ---- TAlphaTabs ------------------------------------------------------------------------------

TAlphaTabsData::TAlphaTabsData() : SoundFileName(ProgramSoundFile("paper.wav")) {}

TAlphaTabs::TAlphaTabs(QWidget* Parent, TSoundSink& Sound) : QWidget(Parent), sound_(Sound) {
  RegisterTabCursors();
  // Without tracking, Qt reports moves only while a button is held, and the cursor would not
  // change on hovering.
  setMouseTracking(true);
  resize(25, 375);
  // Qt holds back the resize event of a hidden widget until it is shown, so the first picture is
  // drawn here directly.
  Redraw();
}

TAlphaTabsGeometry TAlphaTabs::Geometry() const {
  return TAlphaTabsGeometry{width(), height(), data_.Position, Sane(data_.TabsWidth)};
}

void TAlphaTabs::SetAlphaTabs(const TAlphaTabsData& Data) {
  // Must be read before data_ is replaced, as Vertical() works from data_.Position.
  const bool wasVertical = Vertical();
  data_ = Data;
  if (wasVertical != Vertical()) resize(height(), width());
  Redraw();
  update();
}

void TAlphaTabs::SetTabIndex(int Value) {
  if (Value == tabIndex_ || Value < 0 || Value > kLetters) return;
  // The handler runs before anything changes, so TabIndex() still gives the old letter inside it,
  // and a refusal has nothing to undo.
  if (enabledOnTabChange_ && OnTabChange) {
    bool allow = true;
    OnTabChange(this, Value, allow);
    if (!allow) return;
  }
  tabIndex_ = Value;
  Redraw();
  update();
  if (alphaNoteBook_) alphaNoteBook_->SetPageIndex(Value - 1);
}

// Moves the highlight alone; tabIndex_ and the linked notebook's page stay as they are.
void TAlphaTabs::SetCorrection(bool Correction) {
  if (Correction == correction_) return;
  correction_ = Correction;
  Redraw();
  update();
}

void TAlphaTabs::SetMode(TAlphaTabMode Mode) {
  if (Mode == mode_) return;
  mode_ = Mode;
  Redraw();
  update();
}

// The background comes first because it creates the picture that DrawTabs draws into. Nothing is
// repainted on screen until the caller also calls update().
void TAlphaTabs::Redraw() {
  TWaitCursor wait;
  DrawBackground();
  DrawTabs();
}

void TAlphaTabs::DrawBackground() {
  // A null picture stands for a strip without area; DrawTabs and paintEvent both test for it.
  if (width() <= 0 || height() <= 0) {
    strip_ = QImage();
    return;
  }
  strip_ = QImage(width(), height(), QImage::Format_RGB32);
  strip_.fill(data_.BackgroundColor.rgb());
  if (data_.BackgroundBmpMode) TileBitmap(strip_, 0, 0, width(), height(), data_.BackgroundBmp);
}

void TAlphaTabs::DrawTabs() {
  if (strip_.isNull()) return;
  const TAlphaTabsData& d = data_;
  const TAlphaTabsGeometry g = Geometry();
  const int W = width(), H = height();
  const int pitch = g.Pitch();
  const int sw = Sane(d.ShadowWidth);

  // The page edge the tabs stand on.
  switch (d.Position) {
    case TTabPosition::taLeft:
      if (d.Border) DrawLine(strip_, 0, 0, 0, H, d.BorderColor, 1);
      if (d.Shadow) ShadeRect(strip_, 0, 0, sw - 1, H, -d.ShadowIntensity, 0);
      break;
    case TTabPosition::taRight:
      if (d.Border) DrawLine(strip_, W - 1, 0, W - 1, H, d.BorderColor, 1);
      break;
    case TTabPosition::taTop:
      if (d.Border) DrawLine(strip_, 0, 0, W, 0, d.BorderColor, 1);
      if (d.Shadow) ShadeRect(strip_, 0, 0, W, sw, -d.ShadowIntensity, 0);
      break;
    case TTabPosition::taBottom:
      if (d.Border) DrawLine(strip_, 0, H - 1, W, H - 1, d.BorderColor, 1);
      break;
  }

  const int fontSize = g.Vertical() ? pitch / 2 + 2 : pitch / 2;
  for (const TAlphaTabDraw& tab : AlphaTabsDrawOrder(mode_, AlphaSelectedLetter(tabIndex_, correction_))) {
    // Without SelectedTab the selected letter is still drawn last and flagged as selected, but
    // with the width, colour and bitmap of the others.
    const bool own = tab.Selected && d.SelectedTab;  // the selected tab's own look
    const int depth = Sane(own ? d.SelectedTabWidth : d.TabsWidth);
    const QColor& color = own ? d.SelectedTabColor : d.TabsColor;
    const QImage& bitmap = own ? d.SelectedTabBmp : d.TabsBmp;
    const bool bmpMode = own ? d.SelectedTabBmpMode : d.TabsBmpMode;
    const int along = g.TabOffset(tab.Letter);
    // Tabs on the right or bottom are measured back from the far edge: with W 25, a depth of 20
    // starts at 5 and a depth of 21 at 4, so a deeper tab sticks out on the free side.
    int across = 0;
    if (d.Position == TTabPosition::taRight) across = W - depth;
    if (d.Position == TTabPosition::taBottom) across = H - depth;
    const int x = g.Vertical() ? across : along;
    const int y = g.Vertical() ? along : across;
    const int w = g.Vertical() ? depth : pitch;
    const int h = g.Vertical() ? pitch : depth;
    DrawAlphaTab(strip_, x, y, w, h, std::string(1, static_cast<char>(64 + tab.Letter)), d.FontName,
                 fontSize, d.FontColor, color, bitmap, bmpMode, d.Position, d.Shadow, sw,
                 d.ShadowIntensity, d.Border, d.BorderColor, tab.Selected);
  }
}

void TAlphaTabs::MouseUpAt(int X, int Y) {
  const int k = Geometry().SlotAt(X, Y);
  if (k == 0 || k > kLetters || k == tabIndex_) return;
  SetTabIndex(k);
  // The index is compared again because OnTabChange may have refused, and a refused click stays
  // silent. Selecting through SetTabIndex directly makes no sound either.
  if (tabIndex_ == k && data_.Sound) PlayTabSound(sound_, data_.SoundFileName, SND_ASYNC);
}

void TAlphaTabs::MouseMoveAt(int X, int Y) {
  cursor_ = Geometry().LetterAt(X, Y) > 0 ? data_.TabsCursor : data_.BkCursor;
  // unsetCursor lets the parent widget's cursor apply again instead of forcing an arrow.
  if (cursor_ == crDefault) unsetCursor();
  else setCursor(CursorFromSlot(cursor_));
}

void TAlphaTabs::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!strip_.isNull()) p.drawImage(0, 0, strip_);
}

void TAlphaTabs::resizeEvent(QResizeEvent*) {
  Redraw();
  update();
}

// QWidget's own handler would ignore the press and let it travel on to the parent. The selection
// waits for the release.
void TAlphaTabs::mousePressEvent(QMouseEvent* Event) { Event->accept(); }

void TAlphaTabs::mouseReleaseEvent(QMouseEvent* Event) {
  const QPoint at = Event->position().toPoint();
  MouseUpAt(at.x(), at.y());
}

void TAlphaTabs::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint at = Event->position().toPoint();
  MouseMoveAt(at.x(), at.y());
}
