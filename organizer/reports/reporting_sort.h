// TfrmReportingSortOrder, "Reporting Sort Order": the fields of an area's report query in
// the order the report sorts by, the ticked ones taking part, and "Desc" for a descending
// sort; OK replaces the user's setting, Cancel keeps it.
#pragma once

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPushButton;

class TfrmReportingSortOrder : public QDialog {
 public:
  // Lists the user's sort order of the area, or the query's sortable fields unticked.
  TfrmReportingSortOrder(int Entity, QWidget* parent = nullptr);

  void btnSortUpClick();
  void btnSortDownClick();
  // Writes the list in its order and closes with OK.
  void btnOKClick();

  int Entity;
  QListWidget* lstFields;
  QCheckBox* chkDescending;
  QPushButton* btnSortUp;
  QPushButton* btnSortDown;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Swap(int from, int to);
};
