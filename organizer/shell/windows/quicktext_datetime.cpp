// The date/time entry dialog.
#include "organizer/shell/windows/quicktext_datetime.h"
#include "organizer/shell/core/shell_popups.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

#include "platform/core/string_list.h"
#include "platform/gui/dialog_basics.h"

namespace {

// Lets the user write a date-time format while a label shows what it gives. A change of the text
// reaches txtFormatChange, which reads the clock through now_ again and formats that moment. The
// children have fixed places set in the constructor, and the window's height is derived from the
// lowest one shown, so btnRulesClick must set it anew. OK accepts a format that is more than
// blanks, and the caller then fetches it with Format().
constexpr int kWidth = 420;
constexpr int kMargin = 8;

}  // namespace

// Each specifier stands between a line break and a tab, and the test looks for it in that form.
// The text is a literal, so the caller must not free it.
const char* QuickTextFormatRules() {
  return "DATE / TIME OPERATORS:\n"
         "\n"
         "c\tshort date and long time (no time at midnight)\n"
         "d\tthe day without a leading zero (1-31)\n"
         "dd\tthe day with a leading zero (01-31)\n"
         "ddd\tthe day's short name (Sun-Sat)\n"
         "dddd\tthe day's full name (Sunday-Saturday)\n"
         "ddddd\tthe date in the short date format\n"
         "dddddd\tthe date in the long date format\n"
         "m\tthe month without a leading zero (1-12)\n"
         "mm\tthe month with a leading zero (01-12)\n"
         "mmm\tthe month's short name (Jan-Dec)\n"
         "mmmm\tthe month's full name (January-December)\n"
         "yy\tthe year in two digits (00-99)\n"
         "yyyy\tthe year in four digits (0000-9999)\n"
         "h\tthe hour without a leading zero (0-23)\n"
         "hh\tthe hour with a leading zero (00-23)\n"
         "n\tthe minute without a leading zero (0-59)\n"
         "nn\tthe minute with a leading zero (00-59)\n"
         "s\tthe second without a leading zero (0-59)\n"
         "ss\tthe second with a leading zero (00-59)\n"
         "z\tthe millisecond without leading zeros (0-999)\n"
         "zzz\tthe millisecond with leading zeros (000-999)\n"
         "t\tthe time in the short time format\n"
         "tt\tthe time in the long time format\n"
         "am/pm\t12-hour clock for the h before it, with am or pm\n"
         "a/p\t12-hour clock for the h before it, with a or p\n"
         "ampm\t12-hour clock for the h before it, with AM or PM\n"
         "/\tthe date separator of the regional settings\n"
         ":\tthe time separator of the regional settings\n"
         "\n"
         "\n"
         "Text in 'single' or \"double\" quotes is shown as it stands.\n"
         "am/pm and a/p give the letters in the case written.\n"
         "m and mm right after h or hh give the minute, not the month.\n"
         "Any other character is shown as it stands.\n"
         "\n"
         "Example: dddd, d mmmm yyyy 'at' hh:nn\n"
         "gives Thursday, 5 March 2026 at 14:07\n";
}

// An empty now is replaced by the system's clock, so now_ can be called without a check.
TfrmEditQuickTextDateTime::TfrmEditQuickTextDateTime(QWidget* parent, TNowFunction now)
    : QDialog(parent), now_(now ? std::move(now) : TNowFunction(&::Now)) {
  setWindowTitle("QuickText");
  lblIntro = new QLabel(
      "A dynamic Date/Time entry inserts the date and time of the moment you choose it from "
      "the QuickText menu, written in the format you enter here. Press \"Show Rules\" to see "
      "how a format is written.",
      this);
  lblIntro->setWordWrap(true);
  lblFormat = new QLabel("Format:", this);
  txtFormat = new QLineEdit(this);
  txtFormat->setObjectName("txtFormat");
  AttachEditPopup(txtFormat);
  // The same limit as the list editor's kTextLength, the length of the stored column.
  txtFormat->setMaxLength(255);
  lblPreviewCaption = new QLabel("Preview:", this);
  lblPreview = new QLabel(this);
  lblPreview->setObjectName("lblPreview");
  QFont bold = lblPreview->font();
  bold.setBold(true);
  lblPreview->setFont(bold);
  btnRules = new QPushButton("Show Rules", this);
  btnRules->setToolTip("Toggle formatting rules");
  btnRules->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  btnOK = new QPushButton("OK", this);
  btnCancel = new QPushButton("Cancel", this);
  // Buttons in a dialog are auto-default in Qt, so Return would press whichever of these has the
  // focus instead of OK.
  for (QPushButton* b : {btnRules, btnCancel}) b->setAutoDefault(false);
  btnOK->setDefault(true);
  memRules = new QPlainTextEdit(QuickTextFormatRules(), this);
  memRules->setReadOnly(true);
  memRules->setTabStopDistance(60);
  memRules->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without this the rules would appear together with the dialog, as child widgets do unless
  // hidden explicitly.
  memRules->hide();

  // Fixed places: the window ends 8 below the buttons, or 8 below the rules when shown.
  const int inner = kWidth - 2 * kMargin;
  // The intro wraps, so its height depends on the width: 420 less two margins of 8 leaves 404.
  lblIntro->setGeometry(kMargin, kMargin, inner, lblIntro->heightForWidth(inner));
  int y = lblIntro->geometry().bottom() + 12;
  lblFormat->setGeometry(kMargin, y + 3, 70, 20);
  txtFormat->setGeometry(kMargin + 74, y, inner - 74, 24);
  y += 32;
  lblPreviewCaption->setGeometry(kMargin, y, 70, 20);
  lblPreview->setGeometry(kMargin + 74, y, inner - 74, 20);
  y += 32;
  btnRules->setGeometry(kMargin, y, 120, 28);
  btnCancel->setGeometry(kWidth - kMargin - 90, y, 90, 28);
  // Cancel starts at 420 - 8 - 90 = 322 and OK at 226, which leaves 6 pixels between them.
  btnOK->setGeometry(btnCancel->x() - 96, y, 90, 28);
  // Placed even while hidden, since btnRulesClick takes the window's height from this geometry.
  // QRect::bottom() is the last row inside, so adding 9 leaves 8 rows free.
  memRules->setGeometry(kMargin, btnRules->geometry().bottom() + 9, inner, 300);
  setFixedSize(kWidth, btnRules->geometry().bottom() + 1 + kMargin);

  connect(txtFormat, &QLineEdit::textChanged, this, [this] { txtFormatChange(); });
  connect(btnRules, &QPushButton::clicked, this, [this] { btnRulesClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// A spontaneous show comes from the window system, for example on restoring a minimized window,
// and must not centre the window again or move the focus.
void TfrmEditQuickTextDateTime::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

// The preview is set here because an empty format causes no textChanged, and the label would stay
// blank.
void TfrmEditQuickTextDateTime::FormShow() {
  CentreOverOwner(*this, parentWidget());
  txtFormatChange();
  txtFormat->setFocus();
}

// Trim only decides whether the format is blank; the format itself is used with its spaces.
void TfrmEditQuickTextDateTime::txtFormatChange() {
  const std::string format = Format();
  lblPreview->setText(Trim(format).empty()
                          ? QString("No Format")
                          : QString::fromStdString(FormatDateTime(format, now_())));
}

// The rules begin 9 below the button's last row and are 300 high, so showing them makes the window
// 308 pixels higher and hiding them takes the same away.
void TfrmEditQuickTextDateTime::btnRulesClick() {
  const bool show = !RulesShown();
  memRules->setVisible(show);
  btnRules->setText(show ? "Hide Rules" : "Show Rules");
  btnRules->setIcon(style()->standardIcon(show ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown));
  const QWidget* last = show ? static_cast<QWidget*>(memRules) : btnRules;
  setFixedSize(kWidth, last->geometry().bottom() + 1 + kMargin);
}

void TfrmEditQuickTextDateTime::btnOKClick() {
  if (Trim(Format()).empty()) {
    MessageDlg("Please enter a Date/Time format", TMsgDlgType::mtError, mbOK, this);
    txtFormat->setFocus();
    return;
  }
  accept();
}

std::string TfrmEditQuickTextDateTime::Format() const { return txtFormat->text().toStdString(); }

// Changed text fires textChanged, so the preview follows even before the dialog is shown. Text
// beyond 255 characters is cut by the edit.
void TfrmEditQuickTextDateTime::SetFormat(const std::string& format) {
  txtFormat->setText(QString::fromStdString(format));
}

// Asks for the widget's own hidden flag, as isVisible() would also be false while the dialog
// itself is not shown.
bool TfrmEditQuickTextDateTime::RulesShown() const { return !memRules->isHidden(); }
