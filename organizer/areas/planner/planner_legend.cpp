// The planner legend editor.
#include "organizer/areas/planner/planner_legend.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "organizer/areas/planner/planner_legends.h"
#include "organizer/areas/planner/planner_records.h"
#include "organizer/areas/planner/year_planner.h"
#include "organizer/controls/edit_align.h"
#include "organizer/shell/core/globals.h"
#include "organizer/shell/core/shell_popups.h"
#include "platform/gui/colors.h"
#include "platform/gui/dialog_basics.h"

// Lets the user rename the planner's event types in place, using one edit that is shared by all
// the panels. The constructor gives the panels their default captions, and each showing lays the
// stored captions over them. A click on a panel arrives through eventFilter, which hands it to
// PanelClick; this first puts the edit's text back into the panel it was covering. Until OK is
// pressed the new captions live only in the panels, and btnOKClick must take over the last edit
// before it saves and refreshes the planner.
TfrmPlannerLegend::TfrmPlannerLegend(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Planner Legend");
  auto* help = new QLabel("Click an event type to rename it.", this);
  auto* grid = new QGridLayout;
  grid->setSpacing(4);
  for (int id = 1; id <= kPlannerLegendCount; ++id) {
    auto* panel = new QLabel(QString::fromStdString(PlannerDefaultLegendName(id)), this);
    panel->setObjectName(QString("pnlLegend%1").arg(id));
    // SavePlannerLegendEditor reads the Tag back as the row's LegendID, so it must stay equal to
    // the panel's position in panels_ plus one.
    panel->setProperty("Tag", id);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameShape(QFrame::Box);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, ColorFromValue(PlannerLegendColour(id)));
    palette.setColor(QPalette::WindowText, clBlack());
    panel->setPalette(palette);
    panel->setMinimumSize(120, 24);
    panel->installEventFilter(this);
    panels_[id - 1] = panel;
    // Three columns, filled row by row: id 5 lands in row 4 / 3 = 1, column 4 % 3 = 1.
    grid->addWidget(panel, (id - 1) / 3, (id - 1) % 3);
  }
  txtEdit = new TEditAlign(this);
  txtEdit->setObjectName("txtEdit");
  AttachEditPopup(txtEdit);
  txtEdit->SetAlignment(TEditAlign::TAlignment::taCenter);
  // This limit counts UTF-16 units, while the stored field counts bytes, so a caption with
  // accented letters can still be shortened when it is saved.
  txtEdit->setMaxLength(32);
  txtEdit->setFrame(false);
  txtEdit->hide();
  txtEdit->installEventFilter(this);
  btnOK = new QPushButton("OK", this);
  btnCancel = new QPushButton("Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(help);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(buttons);

  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

void TfrmPlannerLegend::FormCreate() {
  // The size must be settled first, because the centring below uses width() and height().
  adjustSize();
  if (const QWidget* owner = Globals.MainWindowHandle) {
    const QRect client(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    move(client.center() - QPoint(width() / 2, height() / 2));
  }
}

void TfrmPlannerLegend::FormShow() { LoadPlannerLegendEditor(); }

void TfrmPlannerLegend::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// A panel without a stored row keeps the text it has. Ids outside 1..15 are skipped because
// Panel() indexes the array without a check.
void TfrmPlannerLegend::LoadPlannerLegendEditor() {
  for (const auto& [legend_id, caption] : ReadPlannerLegendRows())
    if (legend_id >= 1 && legend_id <= kPlannerLegendCount)
      Panel(legend_id)->setText(QString::fromStdString(caption));
}

void TfrmPlannerLegend::SavePlannerLegendEditor() {
  std::vector<std::pair<int, std::string>> legends;
  for (QLabel* panel : panels_)
    legends.emplace_back(panel->property("Tag").toInt(), panel->text().toStdString());
  WritePlannerLegendRows(legends);
}

void TfrmPlannerLegend::PanelClick(QLabel* Panel) {
  // This must come before the edit is refilled below, or what was typed for the previous panel
  // would be lost.
  if (EditedPanel) EditedPanel->setText(txtEdit->text());
  // Panels and edit are children of the same dialog and so share coordinates; the inset of one
  // pixel leaves the panel's box frame visible.
  txtEdit->setGeometry(Panel->geometry().adjusted(1, 1, -1, -1));
  QPalette palette = txtEdit->palette();
  palette.setColor(QPalette::Base, Panel->palette().color(QPalette::Window));
  txtEdit->setPalette(palette);
  txtEdit->setText(Panel->text());
  txtEdit->show();
  txtEdit->raise();
  txtEdit->selectAll();
  txtEdit->setFocus();
  EditedPanel = Panel;
}

void TfrmPlannerLegend::txtEditKeyPress(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) btnOK->setFocus();
}

void TfrmPlannerLegend::btnOKClick() {
  // The last panel has not yet received the edit's text, since only a further click would have
  // moved it there.
  if (EditedPanel) EditedPanel->setText(txtEdit->text());
  SavePlannerLegendEditor();
  LoadPlannerLegends();
  accept();
}

bool TfrmPlannerLegend::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtEdit && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      txtEditKeyPress(key);
      // Consuming Enter keeps it from reaching the dialog, which would press its default button at
      // once instead of just moving the focus.
      return true;
    }
    return false;
  }
  if (event->type() == QEvent::MouseButtonPress) {
    for (QLabel* panel : panels_)
      if (watched == panel) {
        PanelClick(panel);
        return true;
      }
  }
  return QDialog::eventFilter(watched, event);
}
