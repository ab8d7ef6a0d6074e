// TReportingListModel: the rows of the reporting window's record list, kept as the record
// list gives them (one plain text per column) and turned into the view's texts only for the
// rows the view shows (ReportingShownText: dates, times, money and numbers in the user's forms,
// booleans ticked), so a list of many thousand records opens about as fast as it is read. The
// headers carry the query's field names and the sort pictures the window gives them.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>

#include <string>
#include <vector>

#include "organizer/reports/reporting_logic.h"
#include "organizer/shell/core/list_sort.h"

class TReportingListModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Replaces the columns, their data types (missing ones: texts) and the rows (a reset of the
  // model: views drop their selection).
  void SetRows(std::vector<std::string> Columns, std::vector<TReportingRow> Rows,
               const std::vector<TFieldType>& Types = {});
  // Sorts the rows by Sort's column and direction, compared as the column's caption says
  // (dates as dates, numbers as numbers, texts ignoring case); rows that compare equal keep
  // their order. Persistent indexes (a view's selection and current row) move with their rows.
  void SortRows(const TListSort& Sort);
  // The picture shown in a column's header; a null icon shows none.
  void SetHeaderIcon(int Column, const QIcon& Icon);

  const TReportingRow& Row(int Index) const { return rows_[static_cast<size_t>(Index)]; }
  const std::string& Caption(int Column) const { return columns_[static_cast<size_t>(Column)]; }
  // The row of a record id; -1 when no row has it.
  int RowOf(int RecordID) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<std::string> columns_;
  std::vector<TReportingShow> shows_;  // per column
  std::vector<QIcon> icons_;
  std::vector<TReportingRow> rows_;
};
