// TfrmPreview, "Recurrence Preview": the occurrence dates of the rule the "Repeat" dialog
// shows, one row per date with its weekday, month, day and year.
#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

class QPushButton;
class QTableWidget;

class TfrmPreview : public QDialog {
 public:
  explicit TfrmPreview(QWidget* parent = nullptr);

  // Replaces the list's rows by one per day (whole day numbers), in one update batch: the
  // date in the short date format, then "dddd", "mmmm", "dd" and "yyyy" of it.
  void ShowDates(const std::vector<int32_t>& days);
  // Empties the list in one update batch.
  void Clear();

  // Centres the window over the dialog that owns it.
  void FormShow();

  // Children, owned by the window through Qt's parent chain.
  QTableWidget* lvPreview;  // "Date", "Day", "Month", "Daynum", "Year"; read-only
  QPushButton* btnClose;

 protected:
  void showEvent(QShowEvent* event) override;
};
