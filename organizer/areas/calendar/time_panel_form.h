// TfrmTimePanel: a borderless pop-up with a time panel on which the user drags the start, the
// duration and the finish of an appointment (quarter-hour steps, one day, shown from 06:00,
// working hours 9 to 17), closed by two small buttons with OK or Cancel, or by Esc.
#pragma once

#include <QDialog>

class QToolButton;
class TTimePanel;

class TfrmTimePanel : public QDialog {
 public:
  explicit TfrmTimePanel(QWidget* parent = nullptr);

  void FormKeyDown(QKeyEvent* event);

  TTimePanel* pnlTime;
  QToolButton* btnOK;
  QToolButton* btnCancel;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
