// The paragraph Borders dialog.
#include "designer/borders_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "designer/insert_dialogs.h"

namespace {

// Pixels at 96 dots per inch in one point.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

// The style list is filled in this order and Borders() reads the choice back by its index, so a
// style's position here ties its caption to its value. Styles can be added or moved without
// touching either place.
const std::pair<const char*, TBorderLineStyle> kLineStyles[] = {
    {"Single", TBorderLineStyle::Single}, {"Double", TBorderLineStyle::Double},
    {"Thick", TBorderLineStyle::Thick},   {"Dotted", TBorderLineStyle::Dotted},
    {"Dashed", TBorderLineStyle::Dashed}};
// Indexed by the position in the width list, both when the list is filled and in Borders().
const double kWidths[] = {0.5, 0.75, 1, 1.5, 2.25, 3, 4.5, 6};  // points

// A sample paragraph drawn with the borders the dialog would give.
class TBorderPreview : public QWidget {
 public:
  // The borders are asked for again at each paint and not kept, so a repaint is enough to show a
  // change in the dialog.
  TBorderPreview(std::function<TBorderLines()> borders, QWidget* parent)
      : QWidget(parent), borders_(std::move(borders)) {
    setMinimumSize(220, 110);
    // Qt fills the widget with the palette's window colour before paintEvent runs, which therefore
    // starts on white and draws without clearing.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Arial"), 7));
    // Leaves 24 pixels on each side, matching the x offset at which the text is placed below.
    document.setTextWidth(width() - 48);
    QTextCursor cursor(&document);
    QTextBlockFormat format;
    SetParagraphBorders(format, borders_());
    // The format goes on the document's first, still empty block; the text inserted next lands in
    // that block and so carries the borders.
    cursor.setBlockFormat(format);
    QTextCharFormat grey;
    grey.setForeground(Qt::gray);
    cursor.insertText(tr("Sample text of the paragraph around which the borders are drawn, "
                         "as they will look in the report."), grey);
    QPainter painter(this);
    // Centres the text vertically but keeps it at least 8 pixels from the top: in a height of 110,
    // text 50 high starts at 30, while text 100 high would start at 5 and is moved to 8.
    const QPointF at(24, std::max(8.0, (height() - document.size().height()) / 2));
    painter.translate(at);
    document.drawContents(&painter);
    // The border drawing is handed the offset itself, so the painter must be back in widget
    // coordinates or the offset would count twice.
    painter.resetTransform();
    DrawParagraphBorders(painter, document, at, QRectF(QPointF(0, 0), QSizeF(size())));
  }

 private:
  std::function<TBorderLines()> borders_;
};

}  // namespace

TfrmParagraphBorders::TfrmParagraphBorders(const TBorderLines& borders,
                                           std::function<QColor(const QColor&)> pick_color, QWidget* parent)
    : QDialog(parent), pick_color_(std::move(pick_color)) {
  setObjectName(QStringLiteral("frmParagraphBorders"));
  setWindowTitle(tr("Borders"));
  // The line shown is the first side's that has one; a thin single one a point from the text
  // when there is none.
  TBorderLine line{TBorderLineStyle::Single, kPixelsPerPoint * 0.75, QColor(), kPixelsPerPoint};
  for (const TBorderLine& side : borders) {
    if (side.Shown()) {
      line = side;
      break;
    }
  }
  // One line serves the whole dialog: sides that came in with different lines all take this one
  // when Borders() is read. An invalid colour is kept as it is and stands for automatic.
  color_ = line.Color;

  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* sides = new QGroupBox(tr("Sides"), this);
  auto* side_grid = new QGridLayout(sides);
  chkTop = new QCheckBox(tr("&Top"), sides);
  chkBottom = new QCheckBox(tr("&Bottom"), sides);
  chkLeft = new QCheckBox(tr("&Left"), sides);
  chkRight = new QCheckBox(tr("&Right"), sides);
  chkTop->setChecked(borders[bsTop].Shown());
  chkBottom->setChecked(borders[bsBottom].Shown());
  chkLeft->setChecked(borders[bsLeft].Shown());
  chkRight->setChecked(borders[bsRight].Shown());
  btnNone = new QPushButton(tr("&None"), sides);
  btnBox = new QPushButton(tr("Bo&x"), sides);
  side_grid->addWidget(chkTop, 0, 0);
  side_grid->addWidget(chkBottom, 0, 1);
  side_grid->addWidget(chkLeft, 1, 0);
  side_grid->addWidget(chkRight, 1, 1);
  side_grid->addWidget(btnNone, 2, 0);
  side_grid->addWidget(btnBox, 2, 1);
  left->addWidget(sides);

  auto* look = new QGroupBox(tr("Line"), this);
  auto* form = new QFormLayout(look);
  cmbStyle = new QComboBox(look);
  for (const auto& [caption, style] : kLineStyles) {
    cmbStyle->addItem(tr(caption));
    // The item just added is the last, hence count() - 1. If no style matches, the combo box stays
    // on its first item.
    if (style == line.Style) cmbStyle->setCurrentIndex(cmbStyle->count() - 1);
  }
  cmbWidth = new QComboBox(look);
  const double points = line.Width / kPixelsPerPoint;
  int nearest = 0;
  for (int i = 0; i < static_cast<int>(std::size(kWidths)); ++i) {
    cmbWidth->addItem(QStringLiteral("%1 pt").arg(kWidths[i]));
    // Picks the listed width closest to the line's. A line of 2 pixels is 1.5 points and matches
    // index 3 exactly; one of 2 points is 0.5 from 1.5 and 0.25 from 2.25, so 2.25 is chosen. The
    // strict comparison keeps the thinner width on a tie.
    if (std::abs(kWidths[i] - points) < std::abs(kWidths[nearest] - points)) nearest = i;
  }
  cmbWidth->setCurrentIndex(nearest);
  btnColor = new QPushButton(look);
  spnSpacing = new QDoubleSpinBox(look);
  // Set before the value, because the spin box clamps a value to the range it has at that moment.
  spnSpacing->setRange(0, 31);
  spnSpacing->setDecimals(1);
  spnSpacing->setSuffix(QStringLiteral(" pt"));
  // Rounded to the one decimal shown: 5 pixels are 3.75 points and appear as 3.8.
  spnSpacing->setValue(std::round(line.Spacing / kPixelsPerPoint * 10) / 10);
  form->addRow(tr("&Style:"), cmbStyle);
  form->addRow(tr("&Width:"), cmbWidth);
  form->addRow(tr("&Color:"), btnColor);
  form->addRow(tr("S&pacing to text:"), spnSpacing);
  left->addWidget(look);
  layout->addLayout(left);

  auto* right = new QVBoxLayout;
  auto* preview = new QGroupBox(tr("Preview"), this);
  auto* preview_layout = new QVBoxLayout(preview);
  pnlPreview = new TBorderPreview([this] { return Borders(); }, preview);
  preview_layout->addWidget(pnlPreview);
  right->addWidget(preview, 1);
  right->addWidget(OkCancelButtons(this));
  layout->addLayout(right);

  // update() queues a repaint instead of painting at once, so ticking four boxes in one go leads
  // to a single redraw.
  const auto update = [this] { pnlPreview->update(); };
  for (QCheckBox* box : {chkTop, chkBottom, chkLeft, chkRight}) connect(box, &QCheckBox::toggled, this, update);
  connect(cmbStyle, &QComboBox::currentIndexChanged, this, update);
  connect(cmbWidth, &QComboBox::currentIndexChanged, this, update);
  connect(spnSpacing, &QDoubleSpinBox::valueChanged, this, update);
  const auto tick_all = [this](bool on) {
    for (QCheckBox* box : {chkTop, chkBottom, chkLeft, chkRight}) box->setChecked(on);
  };
  connect(btnNone, &QPushButton::clicked, this, [tick_all] { tick_all(false); });
  connect(btnBox, &QPushButton::clicked, this, [tick_all] { tick_all(true); });
  connect(btnColor, &QPushButton::clicked, this, [this] {
    // An automatic colour gives the picker nothing to start from, so black is proposed. Cancelling
    // leaves the colour as it was, automatic included.
    const QColor picked = pick_color_(color_.isValid() ? color_ : QColor(Qt::black));
    if (picked.isValid()) color_ = picked;
    ShowColor();
  });
  // Comes last because it touches both the colour button and the preview.
  ShowColor();
}

void TfrmParagraphBorders::ShowColor() {
  ShowColorOn(btnColor, color_, tr("Automatic"));
  pnlPreview->update();
}

// Builds one line from the controls, converting points to pixels, and copies it to each ticked
// side; unticked sides keep a default TBorderLine. The preview calls this as well as the dialog's
// user, so both see the same result.
TBorderLines TfrmParagraphBorders::Borders() const {
  TBorderLine line;
  // A combo box without a selection reports -1; the first entry is used then.
  line.Style = kLineStyles[std::max(0, cmbStyle->currentIndex())].second;
  line.Width = kWidths[std::max(0, cmbWidth->currentIndex())] * kPixelsPerPoint;
  line.Color = color_;
  line.Spacing = spnSpacing->value() * kPixelsPerPoint;
  TBorderLines borders;
  // The order has to agree with the values of bsTop, bsBottom, bsLeft and bsRight, by which the
  // constructor reads the sides; otherwise a side would come back as another.
  const QCheckBox* ticks[4] = {chkTop, chkBottom, chkLeft, chkRight};
  for (int side = 0; side < 4; ++side)
    if (ticks[side]->isChecked()) borders[side] = line;
  return borders;
}
