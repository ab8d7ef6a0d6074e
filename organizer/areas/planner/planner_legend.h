// TfrmPlannerLegend, "Planner Legend": the user renames the fifteen event types. A click on a
// type's panel puts the edit over it; OK stores every panel's caption as the user's
// PlannerLegend rows and puts the captions onto the main window's panels.
#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;
class TEditAlign;

class TfrmPlannerLegend : public QDialog {
 public:
  // Builds the dialog with the fifteen panels in their colours and default captions.
  explicit TfrmPlannerLegend(QWidget* parent = nullptr);

  // The user's captions onto the panels whose Tag is their LegendID.
  void LoadPlannerLegendEditor();
  // Replaces the user's PlannerLegend rows by one per panel (Tag, caption).
  void SavePlannerLegendEditor();

  // Handlers.
  void FormCreate();  // centres over the main window's client area
  void FormShow();    // LoadPlannerLegendEditor
  // The edit's text goes to the panel it covers; it then moves onto Panel with Panel's
  // caption selected and takes the focus.
  void PanelClick(QLabel* Panel);
  void txtEditKeyPress(QKeyEvent* event);  // Enter moves the focus to OK
  void btnOKClick();

  // The panel of LegendID (1..15).
  QLabel* Panel(int LegendID) const { return panels_[LegendID - 1]; }

  TEditAlign* txtEdit;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QLabel* EditedPanel = nullptr;  // the panel the edit covers; null before the first click

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::array<QLabel*, 15> panels_{};  // by LegendID - 1
};
