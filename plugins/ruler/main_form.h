// The main window of the ruler plug-in ("Ruler"): a launcher inside the organizer's page with
// one drop-down button, "New Ruler", that opens any number of screen ruler windows (straight,
// corner or square). They belong to the launcher and go with it at the latest. The colour of
// new rulers, the last one picked, is kept per user in the plug-in's settings file.
#pragma once

#include "plugins/common/plugin_main_window.h"

class QAction;
class QMenu;
class QToolButton;

namespace ruler {

class TRulerWindow;

class TfrmMain : public TPluginMainWindow {
 public:
  explicit TfrmMain(QWidget* parent = nullptr);

  QToolButton* btnNewRuler = nullptr;  // "New Ruler"
  QMenu* mnuNewRuler = nullptr;
  QAction* acStandardRuler = nullptr;
  QAction* acCornerTopLeft = nullptr;
  QAction* acCornerBottomLeft = nullptr;
  QAction* acSquareRuler = nullptr;

  void FormShow() override;
  void FormCloseQuery() override;
  void FormResize() override;

 private:
  // Shows window, owned by this one.
  void Open(TRulerWindow* window);
};

}  // namespace ruler
