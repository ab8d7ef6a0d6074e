// The contact edit dialog and the routines that run it.
#include "organizer/areas/contacts/contacts_edit.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

#include "organizer/areas/contacts/contact.h"
#include "organizer/areas/contacts/contact_images.h"
#include "organizer/areas/contacts/contact_vcard.h"
#include "organizer/shell/core/categories.h"
#include "organizer/shell/core/data_module.h"
#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/organizer_schema.h"
#include "organizer/shell/core/row_guard.h"
#include "organizer/shell/core/shared_routines.h"
#include "organizer/shell/core/shell_popups.h"
#include "organizer/shell/core/table_use.h"
#include "platform/core/string_list.h"
#include "platform/gui/button_row.h"
#include "platform/gui/cursors.h"
#include "platform/gui/dialog_basics.h"
#include "platform/gui/drop_down_button.h"
#include "platform/gui/file_dialogs.h"

namespace {

// The picture frame's size on the Image page.
constexpr int kPictureWidth = 160;
// SetPicture scales to the label's own size, so changing the frame here is enough to resize the
// preview too.
constexpr int kPictureHeight = 190;

// Makes a line edit named after its Contacts column and limits its length to the column's size in
// the schema. A column the schema does not list, or one with size 0, leaves Qt's default limit in
// place. The limit cuts text set by SetRecord as well as typed text, so with a size of 50 a loaded
// value of 60 characters shows its first 50.
QLineEdit* Edit(QWidget* parent, const char* column) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(column);
  if (const TSchemaTable* table = FindSchemaTable("Contacts"))
    for (const TSchemaColumn& c : table->Columns)
      if (SameText(c.Name, column) && c.Size > 0) edit->setMaxLength(c.Size);
  AttachEditPopup(edit);
  return edit;
}

// Word wrap lets the long help sentences fold to the page's width instead of forcing the dialog
// wider.
QLabel* Help(QWidget* parent, const char* text) {
  auto* help = new QLabel(text, parent);
  help->setWordWrap(true);
  help->setStyleSheet("color: #404060;");
  return help;
}

// Text and SetText convert between Qt's strings and the UTF-8 std::string that the contact record
// holds.
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
void SetText(QLineEdit* edit, const std::string& text) { edit->setText(QString::fromStdString(text)); }

// Lays one address out on a grid of four columns, label and edit twice. The edits are made by the
// constructor with the page as parent; adding them to the box's layout moves them under the box,
// which then owns them.
QGroupBox* AddressBox(QWidget* parent, const char* title, QLineEdit* street, QLineEdit* city,
                      QLineEdit* state, QLineEdit* country, QLineEdit* zip) {
  auto* box = new QGroupBox(title, parent);
  auto* form = new QGridLayout(box);
  form->addWidget(new QLabel("Address:", box), 0, 0);
  // The street takes one row and spans three columns, reaching from above the city to the end of
  // the state.
  form->addWidget(street, 0, 1, 1, 3);
  form->addWidget(new QLabel("City:", box), 1, 0);
  form->addWidget(city, 1, 1);
  form->addWidget(new QLabel("State:", box), 1, 2);
  form->addWidget(state, 1, 3);
  form->addWidget(new QLabel("Country:", box), 2, 0);
  form->addWidget(country, 2, 1);
  form->addWidget(new QLabel("Zip:", box), 2, 2);
  form->addWidget(zip, 2, 3);
  // Spare width is shared two to one: 90 spare pixels give 60 to the city and country column and
  // 30 to the state and zip column.
  form->setColumnStretch(1, 2);
  form->setColumnStretch(3, 1);
  return box;
}

// A titled box of labelled edits, one row each.
QGroupBox* FormBox(QWidget* parent, const char* title,
                   std::initializer_list<std::pair<const char*, QLineEdit*>> rows) {
  auto* box = new QGroupBox(title, parent);
  auto* form = new QFormLayout(box);
  // Each edit becomes a child of the box here, and its label is made by the form layout.
  for (const auto& [label, edit] : rows) form->addRow(label, edit);
  return box;
}

// Runs one of the dialog's file dialogs; true with a file of the dialog's own extension (of
// any extension when any_extension).
bool ChooseFile(QWidget* parent, bool save, const char* title, const char* filter, const char* ext,
                std::string& file_name, bool any_extension = false) {
  // One flag turns the dialog round: opening asks for a file that exists, saving asks for an
  // existing folder and a question before a file is overwritten.
  TFileDialogOptions options;
  options.Save = save;
  options.Title = title;
  options.Filter = filter;
  options.DefaultExt = ext;
  options.InitialDir = Globals.DataDir;
  options.FileMustExist = !save;
  options.PathMustExist = save;
  options.OverwritePrompt = save;
  // False covers a cancelled dialog as well as a file with another extension, and the callers stop
  // without a message in both cases. The extension is tested again here because a user can type
  // any name into the dialog.
  return RunFileDialog(options, file_name, parent) && (any_extension || HasFileExtension(file_name, ext));
}

}  // namespace

// Builds the pages one after the other, then the button row, the connections and last FormCreate.
// Each page is made without a parent and handed to pgcContact by addTab, which takes ownership, so
// a page must not be left out of the tabs or it would leak.
TfrmContacts::TfrmContacts(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Contacts");
  pgcContact = new QTabWidget(this);

  // Name - Address.
  auto* name = new QWidget;
  // The title is a combo box and not made by Edit, so its object name and length limit are set by
  // hand below. It is editable, so titles outside the list are accepted too.
  cboTitle = new QComboBox(name);
  cboTitle->setEditable(true);
  cboTitle->setObjectName("Title");
  for (const char* title : {"Mr.", "Mrs.", "Miss", "Ms.", "Dr.", "Prof.", "Fr.", "Rev.", "Herr.",
                            "Frl.", "M.", "Mme.", "Mlle.", "Sr. D.", "Sra.", "Srta.", "Sr.", "Sr. Dr."})
    cboTitle->addItem(title);
  cboTitle->setMaxVisibleItems(20);
  // Adding the first item to an empty combo box selects it; without this line a new contact would
  // start out as "Mr.".
  cboTitle->setCurrentIndex(-1);
  cboTitle->lineEdit()->setMaxLength(30);
  txtFirstName = Edit(name, "FirstName");
  txtLastName = Edit(name, "LastName");
  cmbCompany = new QComboBox(name);
  cmbCompany->setEditable(true);
  // Places a company the user enters in alphabetical order in the drop-down list. FormShow
  // rebuilds that list, so such an entry lasts only as long as the list does.
  cmbCompany->setInsertPolicy(QComboBox::InsertAlphabetically);
  cmbCompany->lineEdit()->setMaxLength(100);
  // The names passed to Edit are schema column names, which can differ from the record's members:
  // this edit is Job_Position in the table and JobPosition in the record.
  txtJobTitle = Edit(name, "Job_Position");
  txtAddress = Edit(name, "Address");
  txtCity = Edit(name, "City");
  txtState = Edit(name, "State");
  txtCountry = Edit(name, "Country");
  txtZip = Edit(name, "Zip");
  // The fields ending in 2 are the work address and those without a number the home address, as
  // the two AddressBox calls below show.
  txtAddress2 = Edit(name, "Address2");
  txtCity2 = Edit(name, "City2");
  txtState2 = Edit(name, "State2");
  txtCountry2 = Edit(name, "Country2");
  txtZip2 = Edit(name, "Zip2");
  {
    auto* column = new QVBoxLayout(name);
    column->addWidget(Help(name, "Enter the contact's name and company; a first name, a last name "
                                 "or a company name is needed."));
    auto* names = new QGridLayout;
    names->addWidget(new QLabel("Title:", name), 0, 0);
    names->addWidget(cboTitle, 0, 1);
    names->addWidget(new QLabel("First Name:", name), 1, 0);
    names->addWidget(txtFirstName, 1, 1);
    names->addWidget(new QLabel("Last Name:", name), 1, 2);
    names->addWidget(txtLastName, 1, 3);
    names->addWidget(new QLabel("Company:", name), 2, 0);
    names->addWidget(cmbCompany, 2, 1);
    names->addWidget(new QLabel("Job Title:", name), 2, 2);
    names->addWidget(txtJobTitle, 2, 3);
    names->setColumnStretch(1, 1);
    names->setColumnStretch(3, 1);
    column->addLayout(names);
    column->addWidget(AddressBox(name, "Home Address", txtAddress, txtCity, txtState, txtCountry, txtZip));
    column->addWidget(AddressBox(name, "Work Address", txtAddress2, txtCity2, txtState2, txtCountry2, txtZip2));
    column->addStretch(1);
  }
  pgcContact->addTab(name, "Name - Address");

  // Email - Phone - Web.
  auto* reach = new QWidget;
  txtEmail1 = Edit(reach, "EMail1");
  txtEmail2 = Edit(reach, "EMail2");
  txtEmail3 = Edit(reach, "EMail3");
  txtEmail4 = Edit(reach, "Email4");
  // The four phone columns have fixed meanings: Phone1 is home, Phone2 work, Phone3 mobile and
  // Phone4 fax. Record and SetRecord rely on the same order, so a change here must be made in
  // both.
  txtPhoneHome = Edit(reach, "Phone1");
  txtPhoneWork = Edit(reach, "Phone2");
  txtPhoneMobile = Edit(reach, "Phone3");
  txtPhoneFax = Edit(reach, "Phone4");
  txtWeb1 = Edit(reach, "Web1");
  txtWeb2 = Edit(reach, "Web2");
  {
    auto* column = new QVBoxLayout(reach);
    column->addWidget(Help(reach, "How to reach the contact. The card shows the first e-mail address "
                                  "and the home and work phones; the details also the second e-mail "
                                  "address and the first web address."));
    QGroupBox* mail = FormBox(reach, "E-mail", {{"E-mail 1:", txtEmail1}, {"E-mail 2:", txtEmail2},
                                                {"E-mail 3:", txtEmail3}, {"E-mail 4:", txtEmail4}});
    QGroupBox* phone = FormBox(reach, "Phone", {{"Home:", txtPhoneHome}, {"Work:", txtPhoneWork},
                                               {"Mobile:", txtPhoneMobile}, {"Fax:", txtPhoneFax}});
    QGroupBox* web = FormBox(reach, "Web", {{"Web 1:", txtWeb1}, {"Web 2:", txtWeb2}});
    column->addWidget(mail);
    column->addWidget(phone);
    column->addWidget(web);
    column->addStretch(1);
  }
  pgcContact->addTab(reach, "Email - Phone - Web");

  // Gender - Notes - Categories.
  auto* more = new QWidget;
  rbGenderMale = new QRadioButton("Male", more);
  rbGenderFemale = new QRadioButton("Female", more);
  rbGenderUnspec = new QRadioButton("Unspecified", more);
  // A new contact starts with no gender chosen, which Record reports as 0.
  rbGenderUnspec->setChecked(true);
  memNotes = new QPlainTextEdit(more);
  memNotes->setObjectName("Notes");
  AttachEditPopup(memNotes);
  txtCategories = new QLineEdit(more);
  txtCategories->setObjectName("txtCategories");
  // The categories are not typed; they are changed through btnCategories, which FormCreate ties to
  // this edit.
  txtCategories->setReadOnly(true);
  AttachEditPopup(txtCategories);
  auto* categories = new TDropDownButton(more);
  categories->setText("...");
  categories->setToolTip("Edit the categories; the arrow chooses them");
  btnCategories = categories;
  {
    auto* column = new QVBoxLayout(more);
    auto* gender = new QGroupBox("Gender", more);
    auto* genders = new QHBoxLayout(gender);
    // The layout moves the three buttons under the group box. Radio buttons with the same parent
    // exclude each other, so exactly one stays checked.
    genders->addWidget(rbGenderMale);
    genders->addWidget(rbGenderFemale);
    genders->addWidget(rbGenderUnspec);
    genders->addStretch(1);
    column->addWidget(gender);
    column->addWidget(new QLabel("Notes:", more));
    column->addWidget(memNotes, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Categories:", more));
    row->addWidget(txtCategories, 1);
    row->addWidget(btnCategories);
    column->addLayout(row);
  }
  pgcContact->addTab(more, "Gender - Notes - Categories");

  // Image.
  auto* image = new QWidget;
  imgContact = new QLabel(image);
  // A fixed size keeps a loaded picture from stretching the page, and gives SetPicture a correct
  // size before the dialog is first shown.
  imgContact->setFixedSize(kPictureWidth, kPictureHeight);
  imgContact->setFrameShape(QFrame::Box);
  imgContact->setAlignment(Qt::AlignCenter);
  btnLoad = new QPushButton("Load Image", image);
  btnClear = new QPushButton("Clear Image", image);
  {
    auto* column = new QVBoxLayout(image);
    column->addWidget(Help(image, "A picture of the contact, loaded from a bitmap file (.bmp). It is "
                                  "shown in the contact's details when \"Show Image\" is ticked."));
    auto* row = new QHBoxLayout;
    row->addWidget(imgContact);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnLoad);
    buttons->addWidget(btnClear);
    buttons->addStretch(1);
    row->addLayout(buttons);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
  }
  pgcContact->addTab(image, "Image");

  // VCard.
  auto* vcard = new QWidget;
  btnLoadVCard = new QPushButton("Load VCard Data", vcard);
  btnSaveVCard = new QPushButton("Save VCard Data", vcard);
  {
    auto* column = new QVBoxLayout(vcard);
    column->addWidget(Help(vcard, "Load VCard Data fills the contact's name, company, job title, "
                                  "addresses, first two e-mail addresses, phones, web addresses and "
                                  "notes from the first card of a vCard file (.vcf); phones and "
                                  "addresses go where their home, work, mobile and fax types say. "
                                  "The third e-mail address is emptied."));
    column->addWidget(btnLoadVCard, 0, Qt::AlignLeft);
    column->addSpacing(12);
    column->addWidget(Help(vcard, "Save VCard Data writes the same fields into a vCard file that other "
                                  "programs can read. The contact itself is not changed."));
    column->addWidget(btnSaveVCard, 0, Qt::AlignLeft);
    column->addStretch(1);
  }
  pgcContact->addTab(vcard, "VCard");

  chkBusiness = new QCheckBox("This is a Business Contact", this);
  btnOK = new QPushButton("OK", this);
  btnCancel = new QPushButton("Cancel", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pgcContact, 1);
  layout->addLayout(ButtonRow({chkBusiness}, {btnOK, btnCancel}, btnOK));
  resize(560, 430);

  // OK goes through btnOKClick, which can refuse to close, while Cancel is wired straight to
  // reject and needs no check.
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(btnLoadVCard, &QPushButton::clicked, this, [this] { btnLoadVCardClick(); });
  connect(btnSaveVCard, &QPushButton::clicked, this, [this] { btnSaveVCardClick(); });
  // Must come after the controls are made, since FormCreate uses txtCategories and btnCategories.
  FormCreate();
}

void TfrmContacts::FormCreate() { AttachCategoryDropDown(txtCategories, btnCategories); }

// Fills the company list without losing the company already in the field. EditContact calls
// SetRecord before the dialog is shown, so the text may be the stored company by now; it is kept
// in typed, the list is rebuilt, and the text is put back.
void TfrmContacts::FormShow() {
  CentreOverOwner(*this, Globals.MainWindowHandle);
  const QString typed = cmbCompany->currentText();
  TStringList companies;
  FillCompanyVendorList(companies);
  cmbCompany->clear();
  QStringList items;
  for (int i = 0; i < companies.Count(); ++i) items << QString::fromStdString(companies[i]);
  // Sorts without regard to case, so "acme" stands before "Zenith" rather than after all the
  // capitals.
  items.sort(Qt::CaseInsensitive);
  cmbCompany->addItems(items);
  // Adding items to the emptied list selects the first one. Dropping that selection before the
  // text is restored keeps the field from pointing at a company the contact does not have.
  cmbCompany->setCurrentIndex(-1);
  cmbCompany->setEditText(typed);
  cboTitle->setFocus();
}

// Runs FormShow at each show event, so FormShow has to leave the fields' contents as they are.
void TfrmContacts::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Handles Esc before QDialog sees it, because QDialog itself would reject on that key. With a list
// dropped down the key is swallowed and the dialog stays open. Other keys go to QDialog, which
// keeps its usual handling such as Return pressing the default button.
void TfrmContacts::FormKeyDown(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (IsComboDroppedDown(*cboTitle) || IsComboDroppedDown(*cmbCompany)) return;
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmContacts::keyPressEvent(QKeyEvent* event) { FormKeyDown(event); }

// Tests the fields as they stand and leaves the dialog open after the message, so nothing typed is
// lost. NewContact and EditContact save without a check of their own and depend on this one.
void TfrmContacts::btnOKClick() {
  if (!ContactHasName(Record())) {
    MessageDlg("Please enter First Name, Last Name or Company Name", TMsgDlgType::mtError, mbOK, this);
    return;
  }
  accept();
}

// Gathers the fields into a fresh record. The picture and the categories are not part of it;
// SaveContactFormImage and SaveRecordCategories store them separately.
TContactRecord TfrmContacts::Record() const {
  TContactRecord c;
  c.Title = cboTitle->currentText().toStdString();
  c.FirstName = Text(txtFirstName);
  c.LastName = Text(txtLastName);
  // Takes the text and not the chosen list item, so a company that is not in the list is kept as
  // typed.
  c.CompanyName = cmbCompany->currentText().toStdString();
  c.JobPosition = Text(txtJobTitle);
  c.Business = chkBusiness->isChecked();
  // Gender is stored as 1 for male, 2 for female and 0 for unspecified. SetRecord shows any other
  // number as Unspecified, so a stored 3 would come back from here as 0.
  c.Gender = rbGenderMale->isChecked() ? 1 : rbGenderFemale->isChecked() ? 2 : 0;
  c.Address = Text(txtAddress);
  c.City = Text(txtCity);
  c.State = Text(txtState);
  c.Country = Text(txtCountry);
  c.Zip = Text(txtZip);
  c.Address2 = Text(txtAddress2);
  c.City2 = Text(txtCity2);
  c.State2 = Text(txtState2);
  c.Country2 = Text(txtCountry2);
  c.Zip2 = Text(txtZip2);
  c.EMail1 = Text(txtEmail1);
  c.EMail2 = Text(txtEmail2);
  c.EMail3 = Text(txtEmail3);
  c.EMail4 = Text(txtEmail4);
  c.Phone1 = Text(txtPhoneHome);
  c.Phone2 = Text(txtPhoneWork);
  c.Phone3 = Text(txtPhoneMobile);
  c.Phone4 = Text(txtPhoneFax);
  c.Web1 = Text(txtWeb1);
  c.Web2 = Text(txtWeb2);
  c.Notes = memNotes->toPlainText().toStdString();
  return c;
}

// The reverse of Record, field by field. A member added to one of the two must be added to the
// other, or editing a contact would lose or blank it.
void TfrmContacts::SetRecord(const TContactRecord& c) {
  cboTitle->setEditText(QString::fromStdString(c.Title));
  SetText(txtFirstName, c.FirstName);
  SetText(txtLastName, c.LastName);
  cmbCompany->setEditText(QString::fromStdString(c.CompanyName));
  SetText(txtJobTitle, c.JobPosition);
  chkBusiness->setChecked(c.Business);
  (c.Gender == 1 ? rbGenderMale : c.Gender == 2 ? rbGenderFemale : rbGenderUnspec)->setChecked(true);
  SetText(txtAddress, c.Address);
  SetText(txtCity, c.City);
  SetText(txtState, c.State);
  SetText(txtCountry, c.Country);
  SetText(txtZip, c.Zip);
  SetText(txtAddress2, c.Address2);
  SetText(txtCity2, c.City2);
  SetText(txtState2, c.State2);
  SetText(txtCountry2, c.Country2);
  SetText(txtZip2, c.Zip2);
  SetText(txtEmail1, c.EMail1);
  SetText(txtEmail2, c.EMail2);
  SetText(txtEmail3, c.EMail3);
  SetText(txtEmail4, c.EMail4);
  SetText(txtPhoneHome, c.Phone1);
  SetText(txtPhoneWork, c.Phone2);
  SetText(txtPhoneMobile, c.Phone3);
  SetText(txtPhoneFax, c.Phone4);
  SetText(txtWeb1, c.Web1);
  SetText(txtWeb2, c.Web2);
  memNotes->setPlainText(QString::fromStdString(c.Notes));
}

// Keeps the picture at full size in picture_ and shows a scaled copy. Saving uses picture_, so the
// preview's smaller size costs no quality. A null image means no picture and empties the frame.
void TfrmContacts::SetPicture(const QImage& picture) {
  picture_ = picture;
  if (picture.isNull()) {
    imgContact->clear();
    return;
  }
  // Takes 4 pixels off each side length to leave room for the frame: 160 by 190 becomes 156 by
  // 186. With the proportions kept, a picture of 312 by 186 is shown as 156 by 93; smaller
  // pictures are enlarged to fit.
  imgContact->setPixmap(QPixmap::fromImage(picture).scaled(imgContact->size() - QSize(4, 4),
                                                           Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TfrmContacts::btnLoadClick() {
  std::string file_name;
  // Any picture the image readers read; it is stored as a bitmap.
  if (!ChooseFile(this, false, "Load Contact Image", kContactPictureFilter, "bmp", file_name, true)) return;
  // A null image marks a file that could not be read. The method then returns before SetPicture,
  // so the picture shown earlier stays.
  const QImage picture = ReadContactPictureFile(file_name);
  if (picture.isNull()) {
    MessageDlg("The picture in " + file_name + " cannot be read", TMsgDlgType::mtError, mbOK, this);
    return;
  }
  SetPicture(picture);
}

// Only the dialog's copy goes here; the stored picture is deleted by SaveContactFormImage once the
// dialog is accepted, so Cancel still keeps it.
void TfrmContacts::btnClearClick() { SetPicture(QImage()); }

void TfrmContacts::btnLoadVCardClick() {
  // The same card object serves loading and saving, so it is emptied first to keep data of an
  // earlier exchange out of this one.
  zuVCard1.Clear();
  std::string file_name;
  if (!ChooseFile(this, false, "Load VCard", "VCard files (*.vcf)|*.vcf", "vcf", file_name)) return;
  // Starts from the current fields, so whatever the load leaves alone in the record goes back into
  // the dialog as it was.
  TContactRecord contact = Record();
  const auto tell = [this](const std::string& text, TMsgDlgType type) {
    MessageDlg(text, type, mbOK, this);
  };
  // The record is captured by reference: when the loader calls back, SetRecord shows the values as
  // the loader has left them. Messages go through tell, which makes this dialog their parent.
  LoadContactVCardFile(file_name, zuVCard1, contact, [&] { SetRecord(contact); }, tell);
}

void TfrmContacts::btnSaveVCardClick() {
  zuVCard1.Clear();
  std::string file_name;
  if (!ChooseFile(this, true, "Save VCard", "VCard files (*.vcf)|*.vcf", "vcf", file_name)) return;
  // The card is built from the fields on screen, including edits not yet saved to the table.
  SaveContactToVCard(Record(), zuVCard1);
  try {
    // A failed write arrives as an exception and becomes a message; the dialog stays open with its
    // fields untouched, so the user can choose another place.
    zuVCard1.SaveToFile(file_name);
  } catch (const std::exception& error) {
    MessageDlg("The vCard file " + file_name + " cannot be written: " + error.what(),
               TMsgDlgType::mtError, mbOK, this);
  }
}

void LoadContactFormImage(TfrmContacts& form, int contact_id) {
  form.SetPicture(ReadContactImage(contact_id));
}

// A missing picture is a change to store as well: without the delete, a picture removed with Clear
// Image would be back at the next edit.
void SaveContactFormImage(const TfrmContacts& form, int contact_id) {
  if (form.Picture().isNull()) {
    DeleteContactImage(contact_id);
    return;
  }
  WriteContactImage(contact_id, form.Picture());
}

namespace {

// Stores what form holds as a new contact of the user, with its picture and categories; its
// ID.
int AppendContactOfForm(TfrmContacts& form) {
  // The inner block ends this use of the table before the picture and the categories are stored;
  // only the ID is carried out of it.
  int id = -1;
  {
    TTableUse contacts(dbMod->tblContacts);
    contacts->Append();
    // Ties the row to the current user; the all-contacts window finds its contacts by this column.
    contacts->FieldByName("ResourceID").SetAsInteger(Globals.ResourceID);
    contacts->FieldByName("FromOutlook").SetAsBoolean(false);
    WriteContactRecord(*contacts, form.Record());
    contacts->Post();
    // Read after Post, when the row is stored. The picture and the category links below are filed
    // under this ID, so they cannot be written earlier.
    id = contacts->FieldByName("ID").AsInteger();
  }
  SaveContactFormImage(form, id);
  // The last argument is false for a newly added contact, and true in EditContact for a row that
  // was there before.
  SaveRecordCategories(kContactEntityType, id, false);
  return id;
}

}  // namespace

void NewContact() {
  TfrmContacts form(Globals.MainWindowHandle);
  form.setWindowTitle("New Contact");
  const int result = form.exec();
  // Handles pending events so that the closed dialog disappears from the screen before the saving
  // starts.
  QCoreApplication::processEvents();
  // A cancelled dialog ends here, with nothing written and the contacts page not reloaded.
  if (result != QDialog::Accepted) return;
  TWaitCursor wait;
  AppendContactOfForm(form);
  // Reloads the letter the page already shows, so the new contact appears only if it belongs under
  // that letter.
  LoadContactsForLetter(CurrentContactLetter());
}

void EditContact() {
  const int id = SelectedContactID();
  if (id == -1) return;
  // Taken before the fields are read and handed to SaveEditedRow later, so the save has the row as
  // it stood when editing began. Keep it ahead of the dialog.
  const TRowSnapshot loaded(dbMod->tblContacts, id, kContactEntityType);
  TfrmContacts form(Globals.MainWindowHandle);
  {
    // The table is in use only while the fields are filled; the block ends before the dialog runs
    // and waits for the user.
    TTableUse contacts(dbMod->tblContacts);
    if (contacts.Find("ID", Variant(id))) {
      form.SetRecord(ReadContactRecord(*contacts));
      if (ContactHasImage(id)) LoadContactFormImage(form, id);
    }
  }
  LoadRecordCategories(kContactEntityType, id);
  form.setWindowTitle("Edit Contact");
  // ExecAndSave runs the dialog and gets the saving as a callback. That callback offers
  // SaveEditedRow two ways to store the contact: write the record into the existing row, or append
  // the form's contents as a new contact.
  const std::optional<TEditSave> outcome = ExecAndSave(form, [&] {
    QCoreApplication::processEvents();
    // Reads the fields once, and the row writer below uses this copy.
    const TContactRecord record = form.Record();
    return SaveEditedRow(
        loaded, [&](TDataSet& row) { WriteContactRecord(row, record); },
        [&] { AppendContactOfForm(form); });
  });
  // No outcome means that nothing was saved, so the page is left as it is.
  if (!outcome) return;
  TWaitCursor wait;
  // The picture and the links follow the row: a contact not written keeps its own.
  if (WrittenInPlace(*outcome)) {
    // Only a row written in place needs this. A contact stored through AppendContactOfForm already
    // has its picture and categories under its own new ID, and writing them here would put them on
    // the old contact.
    SaveContactFormImage(form, id);
    SaveRecordCategories(kContactEntityType, id, true);
  }
  LoadContactsForLetter(CurrentContactLetter());
}
