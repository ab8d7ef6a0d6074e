// The ring-binder notebook: the organizer's main container, drawn as an open binder with a
// cover (page 0) and pages 1..n. Each page is a TPageTabCtrl holding ordinary controls; the
// tabs of the pages before the current one stand in a column on the left, the current page's
// and the following pages' tabs on the right. Clicking a tab turns to its page (asking
// OnTabChange first); the lower corners of a page carry page-curl hot spots that raise
// OnLeftCurl and OnRightCurl. The look lives in TCoverData, TPagesTabsData and one
// TPageTabData per page; the pictures are drawn by tab_notebook_render and cached.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "organizer/controls/tab_notebook_geometry.h"
#include "organizer/controls/tab_notebook_render.h"
#include "organizer/controls/tab_notebook_settings.h"
#include "organizer/controls/tab_types.h"
#include "platform/core/string_list.h"
#include "platform/gui/sound_sink.h"

class TTabNoteBook;

// One page of the notebook. It paints the part of the notebook's picture that lies under it,
// so its child controls appear to stand on the drawn page, and passes mouse events on its
// empty area to the notebook below. Owns its TPageTabData.
class TPageTabCtrl : public QWidget {
  Q_OBJECT

 public:
  explicit TPageTabCtrl(TTabNoteBook* NoteBook);

  TPageTabData& PageTabData() { return data_; }
  const TPageTabData& PageTabData() const { return data_; }
  const std::string& Caption() const { return data_.Caption; }
  void SetCaption(const std::string& Caption) { data_.Caption = Caption; }

  // The picture the page shows, sized to the page. Set by the notebook when it lays the page out.
  void SetBackground(QImage Background);
  const QImage& Background() const { return background_; }

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;

 private:
  TPageTabData data_;  // the page's look and caption
  QImage background_;  // the notebook's picture under the page
};

// The string-list view of the notebook's pages (PagesTabsList): one string per page, its
// caption, with the page control as its object. Changing the list creates, frees and
// reorders pages. Owned by its notebook.
class TPageTabAccess {
 public:
  explicit TPageTabAccess(TTabNoteBook* NoteBook) : notebook_(NoteBook) {}

  int Count() const;
  // REQUIRES: 0 <= Index < Count().
  std::string Strings(int Index) const;
  void SetStrings(int Index, const std::string& Caption);
  TPageTabCtrl* Objects(int Index) const;
  // Position of the page captioned Caption (ignoring case), -1 when none.
  int IndexOf(const std::string& Caption) const;

  // Creates a page captioned Caption at Index (0 .. Count()) and turns to it; the current page
  // stays current when the turn is refused.
  void Insert(int Index, const std::string& Caption);
  // Insert at the end; returns the new page's index.
  int Add(const std::string& Caption);
  // Frees page Index and turns to the cover; the current page stays current when the turn is
  // refused, and a freed current page leaves the cover current. REQUIRES: 0 <= Index < Count().
  void Delete(int Index);
  // Swaps pages A and B; the current page stays current. REQUIRES: both valid indexes.
  void Move(int A, int B);
  // Frees every page.
  void Clear();
  // Replaces the pages by one page per string.
  void Assign(const TStringList& Captions);

 private:
  TTabNoteBook* notebook_;  // the notebook whose pages these are; not owned
};

// The notebook control.
class TTabNoteBook : public QWidget {
  Q_OBJECT

 public:
  // Veto events: AllowChange / Allow start true; setting them false refuses.
  using TTabChangeEvent = std::function<void(QObject* Sender, int NewTab, bool& AllowChange)>;
  using TCurlEvent = std::function<void(QObject* Sender, int TabIndex, bool& Allow)>;

  // Creates the notebook (550 x 400) with the pages "Close" (the cover) and "Default",
  // showing the cover. Sounds go to Sound, which must outlive the notebook.
  explicit TTabNoteBook(QWidget* Parent = nullptr, TSoundSink& Sound = SystemSoundSink());
  ~TTabNoteBook() override;

  // ---- Pages ----
  TPageTabAccess& PagesTabsList() { return pagesTabsList_; }
  const TPageTabAccess& PagesTabsList() const { return pagesTabsList_; }
  // Replaces the pages by one per caption and redraws the current page.
  void SetPagesTabsList(const TStringList& Captions);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  // REQUIRES: 0 <= Index < PageCount().
  TPageTabData& GetPageTabData(int Index);
  TPageTabCtrl* GetPage(int Index);

  // Current page, -1 when there is none.
  int TabIndex() const { return tabIndex_; }
  // Turns to NewTab: ignored when equal to TabIndex or not a page; asks OnTabChange first.
  void SetTabIndex(int NewTab);
  // Caption of the current page ("" when none).
  std::string GetActiveTab() const;
  // Turns to the page captioned Name (ignoring case); an unknown caption changes nothing.
  void SetActiveTab(const std::string& Name);
  // Turns to AControl when it is one of the pages.
  void ShowControl(QWidget* AControl);

  // Usable width, height and half-page gap of page Index (see TNoteBookGeometry).
  int GetPageWidth(int Index) const;
  int GetPageHeight(int Index) const;
  int GetPageSpace(int Index) const;

  // ---- Look ----
  const TCoverData& Cover() const { return cover_; }
  TCoverData& Cover() { return cover_; }  // direct changes show after the next resize
  void SetCover(const TCoverData& Cover);
  const TPagesTabsData& PagesTabs() const { return pagesTabs_; }
  TPagesTabsData& PagesTabs() { return pagesTabs_; }  // direct changes show after the next resize
  void SetPagesTabs(const TPagesTabsData& PagesTabs);
  bool SpeedMode() const { return speedMode_; }
  void SetSpeedMode(bool SpeedMode);
  TQuality Quality() const { return quality_; }
  void SetQuality(TQuality Quality);

  // ---- Events ----
  TTabChangeEvent OnTabChange;  // asked before every page change
  TCurlEvent OnLeftCurl;        // click on the left page-curl
  TCurlEvent OnRightCurl;       // click on the right page-curl

  // ---- Mouse handling, callable directly (the Qt events forward here) ----
  // A button released at (X, Y): turns to a clicked tab, or raises a curl event.
  void MouseUpAt(int X, int Y);
  // The mouse at (X, Y): sets the cursor slot and the hint of what lies there.
  void MouseMoveAt(int X, int Y);
  // A click on the notebook: gives the focus to the current page.
  void ClickNoteBook();
  // Scrolls the tab rows by one (the scroll buttons' action).
  void ScrollTabsNext();
  void ScrollTabsPrior();

  // ---- State for tests and the organizer ----
  bool NeedsRender() const { return needsRender_; }
  // Draws the cached pictures when a size change asked for it and the control is larger than
  // 150 x 150, and lays the current page out. Painting calls it.
  void RenderIfNeeded();
  int FirstTab() const { return firstTab_; }
  int TabHeight() const { return tabHeight_; }
  TCursor CurrentCursor() const { return cursor_; }
  const std::string& CurrentHint() const { return hint_; }
  const QImage& CoverImage() const { return coverImage_; }
  const QImage& BookImage() const { return bookImage_; }
  const QImage& PageImage() const { return pageImage_; }
  TNoteBookGeometry Geometry() const;
  QAbstractButton* ScrollButton(TNoteBookGeometry::TScrollButton Button) const;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;

 private:
  friend class TPageTabAccess;

  // Page list changes, kept page-stable (see TPageTabAccess).
  void InsertPage(int Index, const std::string& Caption);
  void DeletePage(int Index);
  void SwapPages(int A, int B);
  void ClearPages();

  // Steps of a page change after it was allowed.
  void ChangePage(int NewTab);
  // Builds all three pictures and lays the current page out.
  void RenderAll();
  // After a look setter: draws everything again now when the control is large enough.
  void Rebuild();
  // Redraws and lays out the current page after the page list changed under it.
  void RefreshCurrentPage();
  void RenderPageImage(int A);
  void ShowPage(int Index);
  void ResetPage(int Index);
  void UpdateScrollButtons();
  void ScrollTabs(int Step);
  TNoteBookLook Look() const;
  bool Valid(int Index) const { return Index >= 0 && Index < PageCount(); }
  void SetCursorSlot(TCursor Cursor);
  void SetHint(const std::string& Hint);

  TSoundSink& sound_;                                 // where tab and page sounds go; not owned
  TCoverData cover_;                                  // background, covers, spine and rings
  TPagesTabsData pagesTabs_;                          // margins, tab look and sounds
  std::vector<std::unique_ptr<TPageTabCtrl>> pages_;  // page 0 is the cover; owned
  TPageTabAccess pagesTabsList_;                      // string-list view of pages_
  int tabIndex_ = -1;        // current page
  int firstTab_ = 1;         // page of the first tab row shown
  int tabHeight_ = 0;        // height of one tab row, set when tabs are drawn
  bool needsRender_ = true;  // pictures must be drawn again before use
  bool speedMode_ = false;   // solid colours, no shading
  TQuality quality_ = TQuality::quLow;
  QImage coverImage_;        // the closed cover
  QImage bookImage_;         // the open book without pages and tabs
  QImage pageImage_;         // the open book with the current page and the tabs
  std::unique_ptr<QAbstractButton> scrollButtons_[4];  // by TScrollButton; owned
  TCursor cursor_ = crDefault;  // cursor slot shown
  std::string hint_;            // hint shown
};
