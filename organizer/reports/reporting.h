// TfrmReporting, "Kestrum Reporting": the front end to the report engine for one area. It
// lists the area's templates and the area's records through its filter, lets the user narrow
// the list with the area's filter (undone when the window closes), set the report's sort
// order, select the records to print, and runs the chosen template over them; the document
// is written next to the template and opened with the desktop's application for RTF files.
// With no template in the area's folder it says so, and Show Report is off.
// Place, size, column widths and the list's sort are kept per user.
#pragma once

#include <QDialog>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "organizer/reports/reporting_logic.h"
#include "organizer/shell/core/list_sort.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeView;
class TReportingListModel;

class TfrmReporting : public QDialog {
 public:
  // Steps 1 to 7 of opening for Entity (1 calendar .. 6 expenses); RecordID is selected when
  // it is in the list (-1: none).
  TfrmReporting(int Entity, int RecordID, QWidget* parent = nullptr);
  ~TfrmReporting() override;

  // Fills the list from the report query through the area's filter.
  void LoadRecords();
  // Sorts the list by Sort and shows the header pictures.
  void SortList();
  void lvPreviewColumnClick(int column);
  void btnSelectAllClick();
  void btnSelectNoneClick();
  // The area's filter dialog in report mode; on OK the button's picture and the list follow.
  void btnFilterClick();
  // The sort order dialog.
  void btnSortingClick();
  // Runs the chosen template over the selected records and opens the document.
  void btnShowReportClick();
  void popupReportingPopup();
  // Writes place and columns and puts the filter row back.
  void FormClose();

  // The record ids of the selected rows.
  std::set<int> SelectedRecordIDs() const;
  // The present moment for the report's date and time variables; tests set their own.
  std::function<TDateTime()> NowValue = [] { return Now(); };

  int Entity;
  int RecordID;
  TReportingArea Area;
  std::string TemplateFolder;
  TListSort Sort;
  TReportingFilterSnapshot FilterSnapshot;
  TReportingReport Report;  // rtf1 and rtfFunctions

  // Children, owned by the window through Qt's parent chain.
  QTreeView* lvPreview;
  TReportingListModel* Records;  // lvPreview's rows
  QComboBox* cmbReports;
  QLabel* lblNoTemplates;  // in place of cmbReports when the area's folder holds no template
  QPushButton* btnSelectAll;
  QPushButton* btnSelectNone;
  QPushButton* btnFilter;
  QPushButton* btnSorting;
  QPushButton* btnShowReport;
  QPushButton* btnClose;
  QMenu* popupReporting;
  QAction* mnuSelectAll;
  QAction* mnuSelectNone;
  QAction* mnuFilter;
  QAction* mnuSorting;
  QAction* mnuShowReport;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;

 private:
  void ReadColumnSettings();
  void WriteSettings();
  bool placed_ = false;
  bool closed_ = false;
};

// Opens the reporting window for an area modally and frees it on return.
void ShowReporting(int Entity, int RecordID);
// The window open at the moment; null when none.
TfrmReporting* ReportingWindow();
// Gives the command window's print actions the reporting window and every report the
// desktop's document opener.
void InstallReportingWindow();
