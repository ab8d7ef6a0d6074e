// TfrmTabsPreview: " Preview", a small window that stays on top beside the main window while
// the settings dialog's "Tabs" page is edited, and shows the tab strip as the page's values
// would draw it.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "organizer/shell/core/globals.h"

class TTabsDesign;

// What the preview shows: the "Tabs" page's values and each tab's colours and caption.
struct TTabsPreviewLook {
  int Style = 0;  // "Round", "Rectangle", "Round Rectangle", "Cut"
  std::string FontName;
  int Width = 20;
  int FontSize = 12;
  int Visible = 4;
  struct Tab {
    std::string Caption;
    TColorValue Back = 0;
    TColorValue Font = 0xFFFFFF;
  };
  std::vector<Tab> Tabs;
};

class TfrmTabsPreview : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmTabsPreview(QWidget* owner = nullptr);

  // Puts the tabs' captions in the strip (the first selected).
  void SetCaptions(const std::vector<std::string>& captions);
  // Draws the look; nothing while the window is hidden.
  void Refresh(const TTabsPreviewLook& look);
  void SelectTab(int index);
  int TabIndex() const;

  TTabsDesign* tabsPreview = nullptr;

 signals:
  // The window was closed (Esc or its close button).
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TTabsPreviewLook look_;  // the last look asked for, drawn again when shown
};
