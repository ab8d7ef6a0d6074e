// The drop-down check list.
#include "platform/gui/check_list_edit.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/core/exception.h"

namespace {

// The items, their ticks and their objects live only in the QListWidget of the popup, and the
// control's text is built from them on demand. Ticks set by the program and ticks set by the user
// both end in setCheckState, whose itemChanged signal leads to TextMayHaveChanged. Changes that
// raise no such signal, such as clearing or a new delimiter, call it directly. It compares the new
// text with the last one reported, so Change is emitted only for a real difference. Keys on the
// control open the list, while eventFilter handles clicks and keys inside it.
constexpr int kCheckObjectRole = Qt::UserRole;

}  // namespace

TCheckListEdit::TCheckListEdit(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt::Popup makes the frame a window of its own, so it can be larger than the control, while the
  // parent still owns and deletes it.
  auto* frame = new QFrame(this, Qt::Popup);
  frame->setFrameShape(QFrame::Box);
  popup_ = frame;
  list_ = new QListWidget(popup_);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setUniformItemSizes(true);
  auto* layout = new QVBoxLayout(popup_);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(list_);
  // Mouse events arrive at the viewport and key events at the list itself, so both need the
  // filter.
  list_->viewport()->installEventFilter(this);
  list_->installEventFilter(this);
  connect(list_, &QListWidget::itemChanged, this, [this] { TextMayHaveChanged(); });
  // Starts from the empty text "[]"; otherwise the first check would report a change that never
  // happened.
  reported_ = Text();
}

TCheckListEdit::~TCheckListEdit() = default;

int TCheckListEdit::Count() const { return list_->count(); }

int TCheckListEdit::AddItem(const std::string& text, int32_t object) {
  auto* item = new QListWidgetItem(QString::fromStdString(text));
  // Ticks are the control's own business (see eventFilter), not the view's.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  // Object and tick are set before the item joins the list, so they raise no itemChanged.
  item->setData(kCheckObjectRole, object);
  item->setData(Qt::CheckStateRole, Qt::Unchecked);
  list_->addItem(item);
  return list_->count() - 1;
}

void TCheckListEdit::Clear() {
  list_->clear();
  // Clearing a QListWidget raises no itemChanged, so the check is made here.
  TextMayHaveChanged();
}

std::string TCheckListEdit::ItemText(int index) const {
  Assert(index >= 0 && index < Count(), "Check list index out of range", "check_list_edit");
  return list_->item(index)->text().toStdString();
}

int32_t TCheckListEdit::ItemObject(int index) const {
  Assert(index >= 0 && index < Count(), "Check list index out of range", "check_list_edit");
  return list_->item(index)->data(kCheckObjectRole).toInt();
}

bool TCheckListEdit::Checked(int index) const {
  Assert(index >= 0 && index < Count(), "Check list index out of range", "check_list_edit");
  return list_->item(index)->checkState() == Qt::Checked;
}

void TCheckListEdit::SetChecked(int index, bool checked) {
  Assert(index >= 0 && index < Count(), "Check list index out of range", "check_list_edit");
  list_->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int TCheckListEdit::IndexOfObject(int32_t object) const {
  for (int i = 0; i < Count(); ++i)
    if (ItemObject(i) == object) return i;
  return -1;
}

std::string TCheckListEdit::Text() const {
  std::string text(1, startChar_);
  bool first = true;
  for (int i = 0; i < Count(); ++i) {
    if (!Checked(i)) continue;
    // The delimiter goes before each ticked item but the first: Home and Health ticked give
    // "[Home,Health]".
    if (!first) text += delimiter_;
    text += ItemText(i);
    first = false;
  }
  return text + endChar_;
}

void TCheckListEdit::SetTextStartChar(char c) {
  startChar_ = c;
  TextMayHaveChanged();
}

void TCheckListEdit::SetTextEndChar(char c) {
  endChar_ = c;
  TextMayHaveChanged();
}

void TCheckListEdit::SetTextDelimiter(const std::string& delimiter) {
  delimiter_ = delimiter;
  TextMayHaveChanged();
}

void TCheckListEdit::DropDown() {
  popup_->resize(dropWidth_, dropHeight_);
  QPoint at = mapToGlobal(QPoint(0, height()));
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    if (at.x() + dropWidth_ > area.right()) at.setX(area.right() - dropWidth_);
    // With no room below, the list goes above the control: control top 1000, height 22, list
    // height 175 and screen bottom 1079 give 1197 > 1079, so y becomes 825.
    if (at.y() + dropHeight_ > area.bottom()) at.setY(mapToGlobal(QPoint(0, 0)).y() - dropHeight_);
    // Done last, so a list larger than the screen still shows its top left corner.
    at.setX(std::max(at.x(), area.left()));
    at.setY(std::max(at.y(), area.top()));
  }
  popup_->move(at);
  // Space acts on the current item, so one must exist when the list opens.
  if (list_->currentRow() < 0 && Count() > 0) list_->setCurrentRow(0);
  popup_->show();
  list_->setFocus();
}

void TCheckListEdit::CloseUp() { popup_->hide(); }

bool TCheckListEdit::DroppedDown() const { return popup_->isVisible(); }

void TCheckListEdit::paintEvent(QPaintEvent*) {
  if (width() <= 0) return;
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  option.initFrom(this);
  option.editable = false;
  option.currentText = QString::fromStdString(Text());
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TCheckListEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) DropDown();
}

void TCheckListEdit::keyPressEvent(QKeyEvent* event) {
  const bool alt_down = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
  if (alt_down || event->key() == Qt::Key_F4)
    DropDown();
  else
    QWidget::keyPressEvent(event);
}

bool TCheckListEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport()) {
    // A click anywhere on an item ticks or unticks it.
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (QListWidgetItem* item = list_->itemAt(mouse->position().toPoint())) {
        if (mouse->button() == Qt::LeftButton)
          item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
      }
      // Swallowed even beside the items or for another button, so the view never acts on a release
      // itself.
      return true;
    }
    // The release that follows a double click still arrives above, so two quick clicks tick and
    // untick.
    if (event->type() == QEvent::MouseButtonDblClick) return true;
  } else if (watched == list_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Space:
        if (QListWidgetItem* item = list_->currentItem())
          item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
      case Qt::Key_Escape:
      case Qt::Key_Return:
      case Qt::Key_Enter:
        CloseUp();
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TCheckListEdit::TextMayHaveChanged() {
  const std::string text = Text();
  if (text == reported_) return;
  // Stored before the signal, so a slot that changes the text again is compared with the current
  // one.
  reported_ = text;
  update();
  emit Change();
}
