// TfrmContactImage, "Contact Image": a contact's picture at its own size, with "Save" to
// write it to a bitmap file. The window remembers its place (section "ContactShowImage").
#pragma once

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;
class QScrollArea;

class TfrmContactImage : public QDialog {
 public:
  explicit TfrmContactImage(QWidget* parent = nullptr);

  // The picture shown (imgContact).
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }

  // Place and size from the user's settings.
  void FormShow();
  // Writes the place; the window always closes.
  void FormCloseQuery();
  // Asks for a file in the data folder and writes the picture there as a Windows bitmap.
  void btnSaveImageClick();

  // Children, owned by the dialog through Qt's parent chain.
  QScrollArea* pnlImage;
  QLabel* imgContact;
  QPushButton* btnSave;
  QPushButton* btnClose;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QImage picture_;
};
