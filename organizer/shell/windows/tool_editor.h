// TfrmTool: the small dialog in which the user enters one entry of his Tools menu: its title
// (a dash makes a separator), the program or document, the working folder (filled from the
// program's folder when left empty) and the parameters.
#pragma once

#include <QDialog>

#include "organizer/shell/core/tool_entries.h"

class QLabel;
class QLineEdit;
class QToolButton;

class TfrmTool : public QDialog {
  Q_OBJECT

 public:
  // The caption is the caller's ("New Tool", "Edit Tool").
  TfrmTool(const QString& caption, QWidget* owner = nullptr);

  // Fills the fields for editing; the work folder is completed and the icon shown.
  void Fill(const TToolEntry& entry);
  // The fields, trimmed.
  TToolEntry Entry() const;
  // OK: refused with "Please enter a title" while the title is empty.
  void btnOKClick();
  // Completes an empty work folder from the application and shows its icon.
  void txtApplicationExit();

  QLineEdit* txtTitle = nullptr;
  QLineEdit* txtApplication = nullptr;
  QLineEdit* txtWork = nullptr;
  QLineEdit* txtParameters = nullptr;
  QToolButton* btnApplication = nullptr;
  QToolButton* btnWork = nullptr;
  QLabel* Image1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TitleChanged();
  QList<QWidget*> applicationPart_;  // disabled for a separator
};
