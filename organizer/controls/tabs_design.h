// TTabsDesign: a strip of page tabs without pages, a column (tabs attached left or right) or
// a row (attached top or bottom) of tabs, each with its own caption, colours, bitmap, hint and
// sound. When more tabs exist than fit, two small buttons scroll the strip. The organizer uses
// it to preview the look of its notebook's tabs.
#pragma once

#include <QImage>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "organizer/controls/tab_notebook_settings.h"
#include "organizer/controls/tab_types.h"
#include "platform/gui/colors.h"
#include "platform/core/string_list.h"

class QAbstractButton;

// The look of one tab.
struct TTabDesignData {
  std::string Caption = "New Tab";
  bool BmpMode = false;          // tile Bmp instead of Color
  QImage Bmp;
  QColor Color = clNavy();
  QColor TextColor = clWhite();
  std::string Hint;
  bool Sound = false;            // play SoundFileName (instead of the strip's) when chosen
  std::string SoundFileName;
};

// The look of the whole strip.
struct TTabsDesignData {
  TTabsDesignData();  // SoundFileName: "tab.wav" in the current directory

  TTabStyle Style = TTabStyle::taRound;
  int Width = 20;                // depth of a tab across the strip
  std::string FontName = "Arial";
  int FontSize = 12;             // caption font cell height, pixels
  int Visible = 4;               // tabs shown at once (taken as 1 when less)
  bool BackgroundBmpMode = false;
  QImage BackgroundBmp;
  QColor BackgroundColor = clSilver();
  TCursor BkCursor = crDefault;  // cursor outside the tabs
  TCursor TabsCursor = crTopHand;
  std::string BkHint;            // hint outside the tabs
  bool Sound = true;             // play SoundFileName when a tab is chosen
  std::string SoundFileName;
  bool Shadow = true;            // tab shadows and the band along the page
  int ShadowWidth = 3;
  int ShadowIntensity = 30;
  TTabPosition Position = TTabPosition::taRight;
};

// One tab of the strip; owned by its strip.
class TTab {
 public:
  TTabDesignData& TabData() { return data_; }
  const TTabDesignData& TabData() const { return data_; }

 private:
  TTabDesignData data_;
};

// The size of the strip's tabs and whether the strip must scroll.
struct TTabsDesignMetrics {
  int TabW = 0;
  int TabH = 0;
  bool Scroll = false;  // more tabs than Visible: the scroll buttons show
};

// Tab size for a strip of Width x Height pixels holding `count` tabs.
TTabsDesignMetrics TabsDesignMetrics(const TTabsDesignData& look, int Width, int Height, int count);

// The tabs to draw, in drawing order, for the window of `visible` tabs from `firstTab`: first
// those before the current one, then the rest from the last back to the current one, which
// thus lies on top. Only tabs inside the window are drawn.
std::vector<int> TabDrawOrder(int firstTab, int visible, int tabIndex, int count);

class TTabsDesign;

// The strip's tabs seen as a list of their captions.
class TTabAccess {
 public:
  explicit TTabAccess(TTabsDesign* strip) : strip_(strip) {}

  int Count() const;
  // REQUIRES: 0 <= Index < Count() (else throws Exception).
  std::string Strings(int Index) const;
  void SetStrings(int Index, const std::string& Caption);
  TTab* Objects(int Index) const;
  // Frees every tab.
  void Clear();
  // Frees tab Index and selects tab 0.
  void Delete(int Index);
  // Makes a tab with Caption at Index (0..Count()) and selects it.
  void Insert(int Index, const std::string& Caption);
  void Add(const std::string& Caption) { Insert(Count(), Caption); }
  // Swaps tabs a and b.
  void Move(int a, int b);
  // Position of the tab with Caption (case ignored), -1 when none.
  int IndexOf(const std::string& Caption) const;
  // One tab per line of captions; the old tabs are freed.
  void Assign(const TStringList& captions);

 private:
  TTabsDesign* strip_;  // the owner
};

class TTabsDesign : public QWidget {
  Q_OBJECT

 public:
  // Sounds go to `sounds`, which must outlive the strip.
  explicit TTabsDesign(QWidget* parent = nullptr, TSoundSink& sounds = SystemSoundSink());
  ~TTabsDesign() override;

  // Caption of the current tab; empty without tabs.
  std::string ActiveTab() const;
  // Selects the tab with Name (case ignored); an unknown name is ignored.
  void SetActiveTab(const std::string& Name);
  TQuality Quality() const { return quality_; }
  void SetQuality(TQuality Value);
  // The look. Changing fields directly takes effect at the next redraw (a resize).
  TTabsDesignData& Tabs() { return tabs_; }
  // Takes a copy of Value; turning the strip between a column and a row swaps its width and
  // height.
  void SetTabs(const TTabsDesignData& Value);
  TTabAccess& TabsList() { return tabs_list_; }
  void SetTabsList(const TStringList& Value);
  int TabIndex() const { return tab_index_; }
  // Selects tab Value after asking OnTabChange; the same tab or one out of range is ignored.
  void SetTabIndex(int Value);
  // REQUIRES: 0 <= Index < tab count (else throws Exception).
  TTabDesignData& GetTabData(int Index);

  int FirstTab() const { return first_tab_; }
  const TTabsDesignMetrics& Metrics() const { return metrics_; }
  // The scroll buttons, for the owner's layout checks.
  QAbstractButton* NextButton() const { return next_; }
  QAbstractButton* PriorButton() const { return prior_; }
  // Draws the background and the tabs into the strip image and repaints.
  void Redraw();

 signals:
  // Asked before the current tab changes; AllowChange starts true.
  void OnTabChange(QObject* Sender, int NewTab, bool& AllowChange);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  friend class TTabAccess;

  bool Vertical() const;
  void SetCurrent(int v);
  // Sizes, shows and enables the scroll buttons; true when the strip must scroll.
  bool UpdateScrollButtons();
  void DrawBackground();
  void DrawTabs();
  // The tab under (X, Y), or -1 when the point is outside the tabs.
  int TabAt(int X, int Y) const;
  void ScrollNext();
  void ScrollPrior();

  TSoundSink& sounds_;                       // not owned
  TTabsDesignData tabs_;
  std::vector<std::unique_ptr<TTab>> tab_list_;
  TTabAccess tabs_list_{this};
  TQuality quality_ = TQuality::quHi;
  int tab_index_ = 0;
  int first_tab_ = 0;                        // first tab shown
  TTabsDesignMetrics metrics_;               // computed at each drawing
  QImage image_;                             // the strip as last drawn
  QAbstractButton* next_ = nullptr;          // children of the strip
  QAbstractButton* prior_ = nullptr;
};
