// "Insert Database Field": a small modeless dialog beside the editor that lists the fields of
// one report query category and the template functions, and inserts the chosen entry's tag.
#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QListWidget;
class QPushButton;

class TfrmInsertField : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmInsertField(QWidget* parent = nullptr);

  // Receives the tag text to insert at the editor's caret.
  std::function<void(const QString&)> OnInsert;

  QComboBox* cmbFields;
  QListWidget* lstFields;
  QPushButton* btnInsert;
  QPushButton* Button1;

 public slots:
  void cmbFieldsChange();
  void btnInsertClick();
  void lstFieldsDblClick();
  void Button1Click();
};
