// TfrmContacts, the contact edit dialog ("New Contact" / "Edit Contact"): the contact's
// fields on five pages (name and addresses; e-mail, phones and web; gender, notes and
// categories; picture; vCard exchange) with the business mark below them. NewContact and
// EditContact run it and write the Contacts row, its picture and its category links.
#pragma once

#include <QDialog>
#include <QImage>

#include "organizer/areas/contacts/contact_record.h"
#include "organizer/areas/contacts/vcard.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class TfrmContacts : public QDialog {
 public:
  explicit TfrmContacts(QWidget* parent = nullptr);

  // Attaches the category chooser.
  void FormCreate();
  // Centres over the main window, offers the user's companies and vendors in cmbCompany and
  // puts the focus on the title.
  void FormShow();
  // Esc closes with Cancel unless the title or company list is dropped down.
  void FormKeyDown(QKeyEvent* event);
  // Closes with OK when the contact has a first name, last name or company.
  void btnOKClick();
  // Loads the picture from a bitmap file the user chooses.
  void btnLoadClick();
  void btnClearClick();
  // Copies a vCard file the user chooses into the fields.
  void btnLoadVCardClick();
  // Writes the fields to a vCard file the user chooses.
  void btnSaveVCardClick();

  // The fields as a record, and back.
  TContactRecord Record() const;
  void SetRecord(const TContactRecord& contact);
  // The picture of imgContact; null when there is none.
  const QImage& Picture() const { return picture_; }
  void SetPicture(const QImage& picture);

  // Children, owned by the dialog through Qt's parent chain.
  QTabWidget* pgcContact;
  QComboBox* cboTitle;
  QLineEdit* txtFirstName;
  QLineEdit* txtLastName;
  QComboBox* cmbCompany;
  QLineEdit* txtJobTitle;
  QLineEdit *txtAddress, *txtCity, *txtState, *txtCountry, *txtZip;
  QLineEdit *txtAddress2, *txtCity2, *txtState2, *txtCountry2, *txtZip2;
  QLineEdit *txtEmail1, *txtEmail2, *txtEmail3, *txtEmail4;
  QLineEdit *txtPhoneHome, *txtPhoneWork, *txtPhoneMobile, *txtPhoneFax;
  QLineEdit *txtWeb1, *txtWeb2;
  QRadioButton *rbGenderMale, *rbGenderFemale, *rbGenderUnspec;
  QPlainTextEdit* memNotes;
  QLineEdit* txtCategories;
  QAbstractButton* btnCategories;
  QLabel* imgContact;
  QPushButton *btnLoad, *btnClear;
  QPushButton *btnLoadVCard, *btnSaveVCard;
  QCheckBox* chkBusiness;
  QPushButton *btnOK, *btnCancel;
  TzuVCard zuVCard1;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QImage picture_;
};

// Runs the dialog for a new contact; on OK appends the user's row, stores its picture and
// categories and reloads the contacts page.
void NewContact();
// Runs the dialog on the chosen contact (SelectedContactID); on OK writes the row back,
// stores its picture and categories and reloads the contacts page. Nothing when no contact
// is chosen.
void EditContact();
// Puts the contact's picture into the dialog.
void LoadContactFormImage(TfrmContacts& form, int contact_id);
// Stores the dialog's picture for the contact, or removes the contact's picture when the
// dialog has none.
void SaveContactFormImage(const TfrmContacts& form, int contact_id);
