// The look of the ring-binder notebook, held in three settings objects: TCoverData (background,
// covers, spine folds, bar and rings), TPagesTabsData (page margins, tab look, sounds) and one
// TPageTabData per page (its tab, its two halves and their page curls). Each object owns its
// bitmaps. Changing a field directly does not redraw the notebook; the notebook draws anew on
// its next resize or when a whole object is set.
#pragma once

#include <QColor>
#include <QImage>

#include <string>

#include "organizer/controls/tab_types.h"
#include "platform/gui/colors.h"

// Background, covers, spine and rings. VSpace is the cover's horizontal margin inside the
// control, HSpace its vertical margin.
struct TCoverData {
  TCoverData();  // loads the "Marble_" and "Wood_" textures

  bool BackgroundBmpMode = true;
  QImage BackgroundBmp;             // "Marble_", 128 x 128
  QColor BackgroundColor = clSilver();
  bool CoverBmpMode = true;
  QImage CoverBmp;                  // "Wood_", 96 x 96
  QColor CoverColor = clNavy();
  int VSpace = 20;
  int HSpace = 20;
  bool Shadow = true;
  int ShadowWidth = 8;
  int ShadowIntensity = 50;
  bool Border = true;
  int BorderWidth = 2;
  int BorderIntensity = 30;
  bool Folding = true;
  int FoldingWidth = 2;
  int FoldingIntensity = 40;
  int FoldingSpace = 60;
  bool RingBmpMode = false;
  QImage RingBmp;
  QColor RingColor = clSilver();
  int RingWidth = 80;
  bool RingShadow = true;
  int RingBSpace = 50;   // from the page's top or bottom edge to the outermost ring
  int RingSpace = 20;    // between rings of a row
  bool RingTwoRow = true;
  int RingPerRow = 3;
  bool BarBmpMode = false;
  QImage BarBmp;
  QColor BarColor = clSilver();
  int BarWidth = 45;
  int BarSpace = 30;     // between the cover's top or bottom edge and the bar's end
};

// Page margins, tab look and sounds. PagesVSpace is added to the cover's VSpace horizontally,
// PagesHSpace to HSpace vertically; PagesSpace is the gap between the halves of a double page;
// TabsVisible is the number of tab rows shown at once.
struct TPagesTabsData {
  TPagesTabsData();  // sound files in the program folder

  int PagesVSpace = 15;
  int PagesHSpace = 15;
  int PagesSpace = 45;
  bool PagesSound = true;
  std::string PagesSoundFileName;  // "paper.wav" in the program folder
  TTabStyle TabsStyle = TTabStyle::taCut;
  int TabsWidth = 20;
  std::string TabsFontName = "Arial";
  int TabsFontSize = 14;
  TCursor TabsCursor = crTopHand;
  int TabsVisible = 4;
  bool TabsSound = true;
  std::string TabsSoundFileName;   // "tab.wav" in the program folder
  bool Shadow = true;
  int ShadowWidth = 3;
  int ShadowIntensity = 50;
};

// The look of one page: its tab and its left and right halves.
struct TPageTabData {
  std::string Caption = "New Tab";
  std::string TabHint;             // a plug-in page keeps its library file name here
  bool TabBmpMode = false;
  QImage TabBmp;
  QColor TabColor = clNavy();
  QColor TabTextColor = clWhite();
  bool TabSound = false;           // stored; the notebook plays PagesTabs' tab sound
  std::string TabSoundFileName;
  bool LeftPgBmpMode = false;
  QImage LeftPgBmp;
  QColor LeftPgColor = clWhite();
  bool LeftPgBorder = true;
  QColor LeftPgBorderColor = clGray();
  bool LeftCurl = true;
  std::string LeftCurlHint;
  TCursor LeftCurlCursor = crLeftHand;
  bool RightPgBmpMode = false;
  QImage RightPgBmp;
  QColor RightPgColor = clWhite();
  bool RightPgBorder = true;
  QColor RightPgBorderColor = clGray();
  bool RightCurl = true;
  std::string RightCurlHint;
  TCursor RightCurlCursor = crRightHand;
  bool DoublePg = true;            // two halves around the spine
};
