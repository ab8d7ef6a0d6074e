// Letter index tabs: TAlphaTabs is a strip of 26 tabs A to Z standing along one edge of a
// page, as on an address book, with one letter selected. Two strips facing each other on the
// halves of a double page show the letters before the selection (Mode moLower) and the
// selected letter with those after it (moUpper). An optional TAlphaNoteBook of 26 pages follows
// the selection. The strip is drawn once per change into a picture that painting copies.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QStackedWidget>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "organizer/controls/tab_notebook_settings.h"
#include "organizer/controls/tab_types.h"
#include "platform/gui/colors.h"
#include "platform/gui/sound_sink.h"

// Which unselected letters a strip shows: those after the selected one, those before it, or
// all. The order is stored.
enum class TAlphaTabMode : uint8_t { moUpper, moLower, moAll };

// Look of a letter strip. Position is the side at which the tabs are attached (the page
// side); TabsWidth is the depth of an unselected tab, SelectedTabWidth that of the selected
// tab when SelectedTab is set. Owns its bitmaps.
struct TAlphaTabsData {
  TAlphaTabsData();  // sound file in the program folder

  bool BackgroundBmpMode = false;
  QImage BackgroundBmp;
  QColor BackgroundColor = clWhite();
  bool TabsBmpMode = false;
  QImage TabsBmp;
  QColor TabsColor = clWhite();
  int TabsWidth = 20;
  TCursor BkCursor = crDefault;
  TCursor TabsCursor = crTopHand;
  TTabPosition Position = TTabPosition::taLeft;
  bool SelectedTab = true;
  std::string FontName = "Arial";
  bool SelectedTabBmpMode = false;
  QImage SelectedTabBmp;
  QColor SelectedTabColor = clWhite();
  int SelectedTabWidth = 21;
  bool Shadow = true;
  int ShadowWidth = 2;
  int ShadowIntensity = 50;
  bool Border = true;
  QColor BorderColor = clBlack();
  bool Sound = true;
  std::string SoundFileName;  // "paper.wav" in the program folder
  QColor FontColor = clBlack();
};

// Where the letters of a strip are. Letter k (1 = A .. 26 = Z) starts at (k - 1)·(Pitch - 1)
// along the strip and is Pitch long, so neighbours overlap by one pixel.
struct TAlphaTabsGeometry {
  int Width = 0;
  int Height = 0;
  TTabPosition Position = TTabPosition::taLeft;
  int TabsWidth = 0;

  bool Vertical() const { return Position == TTabPosition::taLeft || Position == TTabPosition::taRight; }
  // (length of the strip + 26) / 26.
  int Pitch() const;
  int TabOffset(int Letter) const { return (Letter - 1) * (Pitch() - 1); }
  // The area of the tabs, edges included.
  QRect TabArea() const;
  // Number of the tab slot under (X, Y) counted from 1; it may exceed 26. 0 when outside the
  // tab area or the strip is too short to hold tabs.
  int SlotAt(int X, int Y) const;
  // The letter under (X, Y), 1..26, or 0 for none.
  int LetterAt(int X, int Y) const;
};

// The letter a strip shows as selected: TabIndex - 1 with Correction, else TabIndex.
int AlphaSelectedLetter(int TabIndex, bool Correction);

// The letters a strip draws, in drawing order, for Mode and selected letter Selected: the
// upper run from Z down, the lower run down to A, then the selected letter. Letters below A
// are not drawn.
struct TAlphaTabDraw {
  int Letter;     // 1..26
  bool Selected;  // drawn as the selected tab
};
std::vector<TAlphaTabDraw> AlphaTabsDrawOrder(TAlphaTabMode Mode, int Selected);

// A plain notebook of 26 pages named "A" to "Z", without tabs of its own; it follows a letter
// strip.
class TAlphaNoteBook : public QStackedWidget {
  Q_OBJECT

 public:
  explicit TAlphaNoteBook(QWidget* Parent = nullptr);

  int PageIndex() const { return currentIndex(); }
  // Shows page Index; an index outside 0..25 is ignored.
  void SetPageIndex(int Index);
  // Name of page Index ("A".."Z"). REQUIRES: 0 <= Index < 26.
  std::string PageName(int Index) const;
};

// The letter strip control.
class TAlphaTabs : public QWidget {
  Q_OBJECT

 public:
  // Veto event: AllowChange starts true; setting it false refuses.
  using TAlphaTabChangeEvent = std::function<void(QObject* Sender, int NewTab, bool& AllowChange)>;

  // A strip of 25 x 375 with letter A selected. Sounds go to Sound, which must outlive it.
  explicit TAlphaTabs(QWidget* Parent = nullptr, TSoundSink& Sound = SystemSoundSink());

  const TAlphaTabsData& AlphaTabs() const { return data_; }
  TAlphaTabsData& AlphaTabs() { return data_; }  // direct changes show after the next redraw
  // Stores the look; a change between a vertical and a horizontal Position swaps the strip's
  // width and height.
  void SetAlphaTabs(const TAlphaTabsData& Data);

  // 0 = no letter, 1..26 = A..Z.
  int TabIndex() const { return tabIndex_; }
  // Selects letter Value: ignored when equal or outside 0..26; asks OnTabChange first while
  // EnabledOnTabChange is set; turns a linked TAlphaNoteBook to page Value - 1.
  void SetTabIndex(int Value);
  bool Correction() const { return correction_; }
  void SetCorrection(bool Correction);
  TAlphaTabMode Mode() const { return mode_; }
  void SetMode(TAlphaTabMode Mode);
  bool EnabledOnTabChange() const { return enabledOnTabChange_; }
  void SetEnabledOnTabChange(bool Enabled) { enabledOnTabChange_ = Enabled; }
  TAlphaNoteBook* AlphaNoteBook() const { return alphaNoteBook_; }
  // Links a notebook (not owned); the link clears itself when the notebook is destroyed.
  void SetAlphaNoteBook(TAlphaNoteBook* NoteBook) { alphaNoteBook_ = NoteBook; }

  TAlphaTabChangeEvent OnTabChange;  // asked before a change

  // ---- Mouse handling, callable directly (the Qt events forward here) ----
  // A button released at (X, Y): selects the letter there and plays the sound.
  void MouseUpAt(int X, int Y);
  // The mouse at (X, Y): sets the cursor slot.
  void MouseMoveAt(int X, int Y);

  // ---- State for tests ----
  TAlphaTabsGeometry Geometry() const;
  int Pitch() const { return Geometry().Pitch(); }
  bool Vertical() const { return Geometry().Vertical(); }
  const QImage& StripImage() const { return strip_; }
  TCursor CurrentCursor() const { return cursor_; }
  // Draws background and tabs into the strip picture.
  void Redraw();

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;

 private:
  void DrawBackground();
  void DrawTabs();

  TSoundSink& sound_;                     // where the tab sound goes; not owned
  TAlphaTabsData data_;                   // look
  int tabIndex_ = 1;                      // 0 none, 1..26 A..Z
  bool correction_ = false;               // highlight TabIndex - 1
  TAlphaTabMode mode_ = TAlphaTabMode::moAll;
  bool enabledOnTabChange_ = true;        // OnTabChange is asked only while set
  QPointer<TAlphaNoteBook> alphaNoteBook_;  // follows the selection; not owned
  QImage strip_;                          // the drawn strip, the control's size
  TCursor cursor_ = crDefault;            // cursor slot shown
};
