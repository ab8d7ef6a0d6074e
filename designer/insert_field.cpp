// The insert-field dialog: the lists come from the field catalog, the tag from EntryTag.
#include "designer/insert_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "designer/field_catalog.h"

// Turns a choice made in two lists into a tag for OnInsert. Choosing a category refills the entry
// list, and Insert or a double click joins the category's prefix and the entry's text into the
// tag. The category is looked up again by the combo box's text each time, so the names shown also
// serve as keys. The signals are connected last, once the combo box is filled and reset, so
// building the dialog runs none of the slots. Close just hides the dialog, so its choices are
// still there when it is shown again.
TfrmInsertField::TfrmInsertField(QWidget* parent)
    // Kept above the designer's window as its tool window, not above every window: the prompts
    // the designer opens while it shows (Insert Table, files, colours) come up in front of it.
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmInsertField"));
  setWindowTitle(QStringLiteral("Insert Database Field"));
  setModal(false);
  resize(190, 400);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(new QLabel(QStringLiteral("Select Database Field Type"), this));
  cmbFields = new QComboBox(this);
  cmbFields->setObjectName(QStringLiteral("cmbFields"));
  for (const TFieldCategory& category : FieldCategories())
    cmbFields->addItem(QString::fromStdString(category.Name));
  // Adding the first item to an empty combo box makes it current; -1 undoes that, so the dialog
  // opens with no category and an empty entry list.
  cmbFields->setCurrentIndex(-1);
  layout->addWidget(cmbFields);
  lstFields = new QListWidget(this);
  lstFields->setObjectName(QStringLiteral("lstFields"));
  layout->addWidget(lstFields, 1);
  auto* buttons = new QHBoxLayout;
  btnInsert = new QPushButton(QStringLiteral("Insert"), this);
  btnInsert->setObjectName(QStringLiteral("btnInsert"));
  // Push buttons in a QDialog are auto-default, so without this Enter in the lists could click one
  // of them.
  btnInsert->setAutoDefault(false);
  Button1 = new QPushButton(QStringLiteral("Close"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setAutoDefault(false);
  buttons->addWidget(btnInsert);
  buttons->addWidget(Button1);
  layout->addLayout(buttons);

  connect(cmbFields, &QComboBox::currentIndexChanged, this, &TfrmInsertField::cmbFieldsChange);
  connect(btnInsert, &QPushButton::clicked, this, &TfrmInsertField::btnInsertClick);
  connect(lstFields, &QListWidget::itemDoubleClicked, this, &TfrmInsertField::lstFieldsDblClick);
  connect(Button1, &QPushButton::clicked, this, &TfrmInsertField::Button1Click);
}

void TfrmInsertField::cmbFieldsChange() {
  // Cleared before the lookup, so a name that finds no category leaves no entries of the previous
  // one behind.
  lstFields->clear();
  const TFieldCategory* category = FindFieldCategory(cmbFields->currentText().toStdString());
  if (category == nullptr) return;
  for (const std::string& entry : ListEntries(*category))
    lstFields->addItem(QString::fromStdString(entry));
}

void TfrmInsertField::btnInsertClick() {
  const QListWidgetItem* item = lstFields->currentItem();
  const TFieldCategory* category = FindFieldCategory(cmbFields->currentText().toStdString());
  // The current item can be unselected, for instance after a Ctrl+click on it, so being current is
  // not enough to insert it.
  if (item == nullptr || !item->isSelected() || category == nullptr) return;
  const std::string tag = EntryTag(category->Prefix, item->text().toStdString());
  if (!tag.empty() && OnInsert) OnInsert(QString::fromStdString(tag));
}

void TfrmInsertField::lstFieldsDblClick() { btnInsertClick(); }

void TfrmInsertField::Button1Click() { hide(); }
