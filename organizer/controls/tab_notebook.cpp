// The ring-binder notebook control: keeps the pages and the current page, turns pages on tab
// clicks (asking first), raises the page-curl events, scrolls the tab rows and shows the
// cached pictures that tab_notebook_render draws. Where things are comes from
// TNoteBookGeometry, so clicks and drawing agree. Sounds go to the injected sink.
#include "organizer/controls/tab_notebook.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

#include "organizer/controls/tab_resources.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"

namespace {

// A 10 x 10 button showing a 5 x 5 scroll glyph, greyed when disabled.
class TScrollGlyphButton : public QAbstractButton {
 public:
  // NoFocus keeps a click on a scroll button from taking the keyboard focus away from a control on
  // the page.
  TScrollGlyphButton(QWidget* Parent, QImage Glyph) : QAbstractButton(Parent), glyph_(std::move(Glyph)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, clBtnFace());
    if (isDown())
      DrawFrame(p, r, cl3DDkShadow(), clBtnHighlight());
    else
      DrawFrame(p, r, clBtnHighlight(), cl3DDkShadow());
    // Works on a copy with an alpha channel, so glyph_ keeps its colours and the grey look can be
    // undone on the next paint.
    QImage glyph = glyph_.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < glyph.height(); ++y) {
      for (int x = 0; x < glyph.width(); ++x) {
        const QRgb c = glyph.pixel(x, y);
        // Only exact white turns transparent; a near-white pixel stays, and every remaining pixel
        // becomes the same grey when the button is disabled.
        if (c == qRgb(255, 255, 255)) glyph.setPixel(x, y, qRgba(0, 0, 0, 0));
        else if (!isEnabled()) glyph.setPixel(x, y, qRgb(160, 160, 160));
      }
    }
    p.drawImage((r.width() - glyph.width()) / 2, (r.height() - glyph.height()) / 2, glyph);
  }

 private:
  QImage glyph_;  // black on white; white is see-through
};

// Accepts 0 to Count - 1 and throws otherwise, so with a Count of 0 every index throws.
void CheckIndex(int Index, int Count) {
  if (Index < 0 || Index >= Count) throw Exception(Format("List index out of bounds (%d)", Index));
}

}  // namespace

// ---- TPageTabCtrl ----------------------------------------------------------------------------

TPageTabCtrl::TPageTabCtrl(TTabNoteBook* NoteBook) : QWidget(NoteBook) {
  setGeometry(0, 0, 200, 200);
  // Moves without a pressed button must reach the page too, because it hands them on to the
  // notebook, which picks the cursor and hint from them.
  setMouseTracking(true);
  // Hidden explicitly, since Qt would otherwise show the page along with its parent; ChangePage
  // shows the page that becomes current.
  setVisible(false);
}

void TPageTabCtrl::SetBackground(QImage Background) {
  background_ = std::move(Background);
  update();
}

void TPageTabCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Drawn unscaled because ShowPage has already fitted the picture to the page; a page without one
  // is plain white.
  if (background_.isNull()) p.fillRect(rect(), Qt::white);
  else p.drawImage(0, 0, background_);
}

// The empty area of a page belongs to the notebook: mouse events go on to it.
void TPageTabCtrl::mousePressEvent(QMouseEvent* Event) { Event->ignore(); }
void TPageTabCtrl::mouseReleaseEvent(QMouseEvent* Event) { Event->ignore(); }
void TPageTabCtrl::mouseMoveEvent(QMouseEvent* Event) { Event->ignore(); }

// ---- TPageTabAccess --------------------------------------------------------------------------

int TPageTabAccess::Count() const { return notebook_->PageCount(); }

std::string TPageTabAccess::Strings(int Index) const {
  CheckIndex(Index, Count());
  return notebook_->pages_[Index]->Caption();
}

// Stores the caption without redrawing, so the cached pictures stay as they are until the next
// render.
void TPageTabAccess::SetStrings(int Index, const std::string& Caption) {
  CheckIndex(Index, Count());
  notebook_->pages_[Index]->SetCaption(Caption);
}

TPageTabCtrl* TPageTabAccess::Objects(int Index) const {
  CheckIndex(Index, Count());
  return notebook_->pages_[Index].get();
}

// With duplicate captions the lowest index wins, so SetActiveTab cannot reach a later page of the
// same name.
int TPageTabAccess::IndexOf(const std::string& Caption) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(notebook_->pages_[i]->Caption(), Caption)) return i;
  return -1;
}

void TPageTabAccess::Insert(int Index, const std::string& Caption) { notebook_->InsertPage(Index, Caption); }

// The index is taken before the insert raises the count, and it is right even when the turn to the
// new page is refused.
int TPageTabAccess::Add(const std::string& Caption) {
  const int index = Count();
  notebook_->InsertPage(index, Caption);
  return index;
}

void TPageTabAccess::Delete(int Index) { notebook_->DeletePage(Index); }
void TPageTabAccess::Move(int A, int B) { notebook_->SwapPages(A, B); }
void TPageTabAccess::Clear() { notebook_->ClearPages(); }

// Every Add tries to turn to its new page, so OnTabChange is asked once per string. With three
// captions and no refusal, page 2 ends up current; with an empty list there is no current page and
// TabIndex is -1.
void TPageTabAccess::Assign(const TStringList& Captions) {
  Clear();
  for (int i = 0; i < Captions.Count(); ++i) Add(Captions[i]);
}

// ---- TTabNoteBook: creation and pages --------------------------------------------------------

TTabNoteBook::TTabNoteBook(QWidget* Parent, TSoundSink& Sound)
    : QWidget(Parent), sound_(Sound), pagesTabsList_(this) {
  RegisterTabCursors();
  resize(550, 400);
  setMouseTracking(true);
  using TButton = TNoteBookGeometry::TScrollButton;
  // The buttons must exist before the first page is added: adding turns to the page, and
  // ChangePage calls UpdateScrollButtons, which uses all four pointers unchecked.
  for (TButton b : {TButton::LeftPrior, TButton::LeftNext, TButton::RightPrior, TButton::RightNext}) {
    const bool next = b == TButton::LeftNext || b == TButton::RightNext;
    auto button = std::make_unique<TScrollGlyphButton>(this, TabResourceBitmap(next ? "vnextbtn_" : "vpriorbtn_"));
    button->hide();
    connect(button.get(), &QAbstractButton::clicked, this, [this, next] { next ? ScrollTabsNext() : ScrollTabsPrior(); });
    scrollButtons_[static_cast<int>(b)] = std::move(button);
  }
  pagesTabsList_.Add("Close");
  pagesTabsList_.Add("Default");
  // Adding "Default" made page 1 current, so this turns back to the cover. No handler can be set
  // yet to refuse it, and nothing is drawn because bookImage_ is still empty.
  SetTabIndex(0);
  firstTab_ = 1;
  needsRender_ = true;
}

// Members are destroyed before the QWidget base, so the unique_ptrs delete the pages and buttons
// first. Each then leaves its parent's child list, and Qt does not delete it a second time.
TTabNoteBook::~TTabNoteBook() = default;

void TTabNoteBook::SetPagesTabsList(const TStringList& Captions) {
  pagesTabsList_.Assign(Captions);
  if (Valid(tabIndex_) && tabIndex_ > 0) RenderPageImage(tabIndex_);
  update();
}

TPageTabData& TTabNoteBook::GetPageTabData(int Index) {
  CheckIndex(Index, PageCount());
  return pages_[Index]->PageTabData();
}

TPageTabCtrl* TTabNoteBook::GetPage(int Index) {
  CheckIndex(Index, PageCount());
  return pages_[Index].get();
}

void TTabNoteBook::InsertPage(int Index, const std::string& Caption) {
  // CheckIndex would be too strict here, since Index == PageCount() is valid and appends.
  if (Index < 0 || Index > PageCount()) throw Exception(Format("List index out of bounds (%d)", Index));
  auto page = std::make_unique<TPageTabCtrl>(this);
  page->SetCaption(Caption);
  pages_.insert(pages_.begin() + Index, std::move(page));
  // With page 2 current, an insert at 1 makes it 3. The shift also means the current index can
  // never equal Index here, so SetTabIndex does not dismiss the turn as no change.
  if (tabIndex_ >= Index) ++tabIndex_;  // the current page keeps being current
  SetTabIndex(Index);
  // The turn was refused, but the page list has changed, so the picture of the page that stays
  // current is drawn again.
  if (tabIndex_ != Index) RefreshCurrentPage();
}

void TTabNoteBook::DeletePage(int Index) {
  CheckIndex(Index, PageCount());
  const bool wasCurrent = Index == tabIndex_;
  // The page leaves pages_ before it is destroyed, so the list holds no empty slot while the
  // page's child controls are torn down.
  std::unique_ptr<TPageTabCtrl> freed = std::move(pages_[Index]);
  pages_.erase(pages_.begin() + Index);
  freed.reset();
  // -1 keeps ChangePage from treating the freed page as the old one to hide, and lets
  // SetTabIndex(0) work when the cover itself was deleted. Otherwise the index follows its page:
  // deleting 1 while 3 is current gives 2.
  if (wasCurrent) tabIndex_ = -1;
  else if (tabIndex_ > Index) --tabIndex_;
  SetTabIndex(0);
  // A freed current page leaves the cover current, even when the turn was refused.
  if (wasCurrent && tabIndex_ != 0 && Valid(0)) ChangePage(0);
  if (tabIndex_ != 0) RefreshCurrentPage();
}

void TTabNoteBook::SwapPages(int A, int B) {
  CheckIndex(A, PageCount());
  CheckIndex(B, PageCount());
  if (A == B) return;
  std::swap(pages_[A], pages_[B]);
  // The index moves with the page: swapping 1 and 3 while 3 is current makes it 1, still the same
  // widget. No page is turned, so OnTabChange is not asked.
  if (tabIndex_ == A) tabIndex_ = B;
  else if (tabIndex_ == B) tabIndex_ = A;
  RefreshCurrentPage();
}

// Does not ask OnTabChange. The index is reset before UpdateScrollButtons, because Geometry reads
// both the page count and the current index.
void TTabNoteBook::ClearPages() {
  pages_.clear();
  tabIndex_ = -1;
  UpdateScrollButtons();
  update();
}

void TTabNoteBook::RefreshCurrentPage() {
  if (!Valid(tabIndex_)) return;
  // Must come before ShowPage, which cuts the page's background out of pageImage_. The cover uses
  // coverImage_ instead.
  if (tabIndex_ > 0) RenderPageImage(tabIndex_);
  ShowPage(tabIndex_);
  update();
  UpdateScrollButtons();
}

// ---- Turning pages ---------------------------------------------------------------------------

void TTabNoteBook::SetTabIndex(int NewTab) {
  if (NewTab == tabIndex_ || !Valid(NewTab)) return;
  if (OnTabChange) {
    bool allow = true;
    // Runs before any state changes, so the handler still sees the old page in TabIndex().
    OnTabChange(this, NewTab, allow);
    if (!allow) return;
  }
  ChangePage(NewTab);
}

void TTabNoteBook::ChangePage(int NewTab) {
  // Focus inside the notebook is moved to the notebook itself before the old page is hidden. The
  // check near the end takes focus on the notebook as the sign to pass it on to the new page;
  // focus elsewhere in the window is left alone.
  QWidget* active = window()->focusWidget();
  if (active != nullptr && isAncestorOf(active)) setFocus();
  const int old = tabIndex_;
  tabIndex_ = NewTab;
  if (NewTab > 0) {
    // tabIndex_ and firstTab_ must both be set before drawing, since Geometry places the tabs from
    // them.
    firstTab_ = FirstTabFor(firstTab_, NewTab, Geometry().TabsVisible);
    RenderPageImage(NewTab);
  }
  ShowPage(NewTab);
  // old is -1 after a clear or after the current page was deleted, and then there is nothing to
  // hide.
  if (Valid(old) && old != NewTab) {
    ResetPage(old);
    pages_[old]->hide();
  }
  pages_[NewTab]->raise();
  pages_[NewTab]->show();
  update();
  // Comes after raise(), so that visible scroll buttons end up above the page.
  UpdateScrollButtons();
  if (window()->focusWidget() == this && tabIndex_ > 0) {
    // Takes the first enabled child, at any depth, that accepts Tab focus, in findChildren order
    // rather than tab order. If there is none, the focus stays on the notebook.
    for (QWidget* child : pages_[tabIndex_]->findChildren<QWidget*>()) {
      if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled()) {
        child->setFocus();
        break;
      }
    }
  }
}

std::string TTabNoteBook::GetActiveTab() const {
  return Valid(tabIndex_) ? pages_[tabIndex_]->Caption() : std::string();
}

void TTabNoteBook::SetActiveTab(const std::string& Name) {
  const int i = pagesTabsList_.IndexOf(Name);
  // An unknown name gives -1, which SetTabIndex drops as not a page.
  if (i != tabIndex_) SetTabIndex(i);
}

void TTabNoteBook::ShowControl(QWidget* AControl) {
  for (int i = 0; i < PageCount(); ++i) {
    if (pages_[i].get() == AControl) {
      SetTabIndex(i);
      return;
    }
  }
  if (AControl != nullptr) AControl->show();
}

int TTabNoteBook::GetPageWidth(int Index) const {
  // An invalid index counts as a single page, because Valid is tested before pages_ is read.
  return Geometry().PageWidth(Index, Valid(Index) && pages_[Index]->PageTabData().DoublePg);
}

int TTabNoteBook::GetPageHeight(int Index) const { return Geometry().PageHeight(Index); }

int TTabNoteBook::GetPageSpace(int Index) const {
  return Geometry().PageSpace(Index, Valid(Index) && pages_[Index]->PageTabData().DoublePg);
}

// ---- Look ------------------------------------------------------------------------------------

void TTabNoteBook::SetCover(const TCoverData& Cover) {
  cover_ = Cover;
  Rebuild();
}

void TTabNoteBook::SetPagesTabs(const TPagesTabsData& PagesTabs) {
  pagesTabs_ = PagesTabs;
  // A new number of tab rows: tabs scrolled out of view come back as far as the rows allow
  // (with room for all there are no scroll buttons to do it by hand), and the current tab
  // stays in view.
  const int rows = Geometry().TabsVisible;
  if (rows > 0) {
    // With 10 pages and 4 rows the highest first tab is 6, so 8 falls back to 6 and rows 6 to 9
    // are filled. With 3 pages the difference is -1, and max raises it to 1, as page 0 is the
    // cover.
    firstTab_ = std::max(1, std::min(firstTab_, PageCount() - rows));
    if (tabIndex_ > 0) firstTab_ = FirstTabFor(firstTab_, tabIndex_, rows);
  }
  Rebuild();
}

void TTabNoteBook::SetSpeedMode(bool SpeedMode) {
  if (SpeedMode == speedMode_) return;
  speedMode_ = SpeedMode;
  Rebuild();
}

void TTabNoteBook::SetQuality(TQuality Quality) {
  if (Quality == quality_) return;
  quality_ = Quality;
  Rebuild();
}

void TTabNoteBook::Rebuild() {
  // Both sides must exceed 150, the same limit as in RenderIfNeeded; a smaller control only keeps
  // the flag for a later paint.
  if (width() > 150 && height() > 150) RenderAll();
  else needsRender_ = true;
  update();
}

// ---- Pictures and layout ---------------------------------------------------------------------

TNoteBookGeometry TTabNoteBook::Geometry() const {
  // Built anew on each call from the current members, so a geometry taken before a change to the
  // size, tabIndex_, firstTab_ or tabHeight_ is out of date.
  return TNoteBookGeometry::From(cover_, pagesTabs_, width(), height(), PageCount(), firstTab_,
                                 tabHeight_, tabIndex_);
}

TNoteBookLook TTabNoteBook::Look() const {
  TNoteBookLook look;
  look.Cover = &cover_;
  look.PagesTabs = &pagesTabs_;
  // The look holds pointers into this notebook, in page order. It is good for one drawing call and
  // must not be kept across changes to the page list.
  for (const auto& page : pages_) look.Pages.push_back(&page->PageTabData());
  look.SpeedMode = speedMode_;
  look.Mode = ModeOf(quality_);
  return look;
}

void TTabNoteBook::RenderIfNeeded() {
  if (needsRender_ && width() > 150 && height() > 150) RenderAll();
}

void TTabNoteBook::RenderAll() {
  // Collapses all pages first; ShowPage below gives only the current one its size back.
  for (int i = 0; i < PageCount(); ++i) ResetPage(i);
  {
    TWaitCursor wait;
    const TNoteBookLook look = Look();
    coverImage_ = RenderCoverImage(look, width(), height());
    bookImage_ = RenderBookImage(look, width(), height());
  }
  // Without a current page RenderPageImage returns early, so the old picture is dropped here
  // rather than left behind.
  pageImage_ = QImage();
  RenderPageImage(tabIndex_);
  ShowPage(tabIndex_);
  needsRender_ = false;
}

void TTabNoteBook::RenderPageImage(int A) {
  // Before the first full render there is no book to draw on, so page turns skip the drawing and
  // RenderAll makes the page picture later.
  if (bookImage_.width() <= 0 || !Valid(A)) return;
  TWaitCursor wait;
  TNoteBookGeometry g = Geometry();
  pageImage_ = ::RenderPageImage(bookImage_, Look(), g, A);
  // The row height is kept from the geometry used for drawing, and the scroll buttons are placed
  // again because Geometry depends on it.
  tabHeight_ = g.TabHeight;
  UpdateScrollButtons();
}

void TTabNoteBook::ShowPage(int Index) {
  if (!Valid(Index)) return;
  const TNoteBookGeometry g = Geometry();
  QRect area = Index == 0 ? g.CoverRect() : g.PageRect();
  // Raises negative sides to 0 when the margins leave no room: -20 x 30 becomes 0 x 30.
  area.setSize(area.size().expandedTo(QSize(0, 0)));
  TPageTabCtrl* page = pages_[Index].get();
  page->setGeometry(area);
  const QImage& source = Index == 0 ? coverImage_ : pageImage_;
  QImage background;
  if (!source.isNull() && !area.isEmpty()) {
    // The area can reach past the picture, for example after a resize not yet rendered. Only the
    // overlap is copied and then stretched to the page: an area 350 wide at x 100 on a picture 400
    // wide copies 300 and scales it to 350.
    const QRect from = source.rect().intersected(area);
    if (!from.isEmpty()) background = source.copy(from).scaled(area.size());
  }
  page->SetBackground(std::move(background));
}

void TTabNoteBook::ResetPage(int Index) {
  if (!Valid(Index)) return;
  const TNoteBookGeometry g = Geometry();
  const QPoint at = Index == 0 ? QPoint(g.CoverLeft(), g.HSpace) : QPoint(g.L() + g.TWp(), g.T());
  // Zero size at the page's own top-left corner, so a page that is not current covers nothing of
  // the picture.
  pages_[Index]->setGeometry(QRect(at, QSize(0, 0)));
}

void TTabNoteBook::UpdateScrollButtons() {
  const TNoteBookGeometry g = Geometry();
  using TButton = TNoteBookGeometry::TScrollButton;
  for (TButton b : {TButton::LeftPrior, TButton::LeftNext, TButton::RightPrior, TButton::RightNext}) {
    QAbstractButton* button = scrollButtons_[static_cast<int>(b)].get();
    if (!g.ScrollButtonsShown()) {
      button->setGeometry(0, 0, 0, 0);
      button->hide();
      continue;
    }
    const bool next = b == TButton::LeftNext || b == TButton::RightNext;
    button->setGeometry(g.ScrollButtonRect(b));
    button->setEnabled(next ? g.NextEnabled() : g.PriorEnabled());
    button->show();
    button->raise();
  }
}

QAbstractButton* TTabNoteBook::ScrollButton(TNoteBookGeometry::TScrollButton Button) const {
  return scrollButtons_[static_cast<int>(Button)].get();
}

void TTabNoteBook::ScrollTabsNext() { ScrollTabs(1); }
void TTabNoteBook::ScrollTabsPrior() { ScrollTabs(-1); }

void TTabNoteBook::ScrollTabs(int Step) {
  // With 10 pages and 4 rows, scrolling on stops at first tab 6; scrolling back stops at 1. At a
  // limit nothing is redrawn.
  if (Step > 0 && !(firstTab_ < PageCount() - Geometry().TabsVisible)) return;
  if (Step < 0 && !(firstTab_ >= 2)) return;
  firstTab_ += Step;
  if (!pageImage_.isNull() && Valid(tabIndex_)) {
    TNoteBookGeometry g = Geometry();
    // Redraws just the tabs in the existing page picture, with bookImage_ as the source, instead
    // of rendering the whole page again.
    DrawNoteBookTabs(pageImage_, bookImage_, Look(), g, tabIndex_);
    tabHeight_ = g.TabHeight;
  }
  update();
  if (Valid(tabIndex_)) {
    pages_[tabIndex_]->raise();
    pages_[tabIndex_]->show();
  }
  UpdateScrollButtons();
}

// ---- Mouse -----------------------------------------------------------------------------------

void TTabNoteBook::MouseUpAt(int X, int Y) {
  // After a resize the pictures no longer match the geometry, so clicks are ignored until the next
  // render.
  if (needsRender_) return;
  const TNoteBookGeometry g = Geometry();
  const int a = g.TabAt(X, Y);
  // A click on the current page's own tab goes on to the curl checks below.
  if (a >= 0 && a != tabIndex_) {
    SetTabIndex(a);
    // The index equals a only when the turn was allowed, so a refused turn is silent.
    if (tabIndex_ == a && pagesTabs_.TabsSound)
      PlayTabSound(sound_, pagesTabs_.TabsSoundFileName, SND_ASYNC);
    return;
  }
  if (!Valid(tabIndex_)) return;
  const TPageTabData& page = pages_[tabIndex_]->PageTabData();
  auto curl = [&](const TCurlEvent& event) {
    bool allow = true;
    // Without a handler allow stays true, so the page sound still plays if it is switched on.
    if (event) event(this, tabIndex_, allow);
    if (allow && pagesTabs_.PagesSound) PlayTabSound(sound_, pagesTabs_.PagesSoundFileName, SND_ASYNC);
  };
  if (page.LeftCurl && PointInRect(X, Y, g.LeftCurlSquare())) curl(OnLeftCurl);
  else if (page.RightCurl && PointInRect(X, Y, g.RightCurlSquare())) curl(OnRightCurl);
}

void TTabNoteBook::MouseMoveAt(int X, int Y) {
  if (needsRender_) return;
  const TNoteBookGeometry g = Geometry();
  const int a = g.TabAt(X, Y);
  if (a >= 0) {
    SetCursorSlot(pagesTabs_.TabsCursor);
    SetHint(pages_[a]->PageTabData().TabHint);
    return;
  }
  const TPageTabData* page = Valid(tabIndex_) ? &pages_[tabIndex_]->PageTabData() : nullptr;
  if (page != nullptr && page->LeftCurl && PointInRect(X, Y, g.LeftCurlSquare())) {
    SetCursorSlot(page->LeftCurlCursor);
    SetHint(page->LeftCurlHint);
  } else if (page != nullptr && page->RightCurl && PointInRect(X, Y, g.RightCurlSquare())) {
    SetCursorSlot(page->RightCurlCursor);
    SetHint(page->RightCurlHint);
  } else {
    // Leaving a tab or curl has to reset both, or the last cursor and hint would stay.
    SetCursorSlot(crDefault);
    SetHint("");
  }
}

void TTabNoteBook::ClickNoteBook() {
  if (Valid(tabIndex_)) pages_[tabIndex_]->setFocus();
}

void TTabNoteBook::SetCursorSlot(TCursor Cursor) {
  cursor_ = Cursor;
  // Unsetting lets the widget take its parent's cursor again instead of forcing an arrow.
  if (Cursor == crDefault) unsetCursor();
  else setCursor(CursorFromSlot(Cursor));
}

void TTabNoteBook::SetHint(const std::string& Hint) {
  // Called on every mouse move, so the tooltip is touched only when the text changes.
  if (Hint == hint_) return;
  hint_ = Hint;
  setToolTip(QString::fromStdString(Hint));
}

// ---- Qt events -------------------------------------------------------------------------------

void TTabNoteBook::paintEvent(QPaintEvent*) {
  // Rendering waits until painting, so several resizes in a row cost one render.
  RenderIfNeeded();
  QPainter p(this);
  // Without any page the index is -1, and the cover picture is drawn as well.
  const QImage& image = tabIndex_ < 1 ? coverImage_ : pageImage_;
  if (!image.isNull()) p.drawImage(0, 0, image);
}

void TTabNoteBook::resizeEvent(QResizeEvent*) {
  needsRender_ = true;
  update();
}

// Accepting keeps the press from going on to the notebook's parent; the work is done on release.
void TTabNoteBook::mousePressEvent(QMouseEvent* Event) { Event->accept(); }

void TTabNoteBook::mouseReleaseEvent(QMouseEvent* Event) {
  const QPoint at = Event->position().toPoint();
  MouseUpAt(at.x(), at.y());
  // Runs after MouseUpAt, so the focus goes to the page just turned to. A release outside the
  // notebook leaves the focus alone.
  if (rect().contains(at)) ClickNoteBook();
}

void TTabNoteBook::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint at = Event->position().toPoint();
  MouseMoveAt(at.x(), at.y());
}
