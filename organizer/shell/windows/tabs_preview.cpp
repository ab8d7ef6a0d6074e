// The tab preview.
#include "organizer/shell/windows/tabs_preview.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "organizer/controls/tabs_design.h"

// Shows a live sample of the tab strip with four buttons to walk through its tabs. SetCaptions
// decides how many tabs there are; Refresh then lays style, font, sizes and colours over them and
// does not touch captions. The last look is kept in look_, so one that arrives while the window is
// hidden is drawn by showEvent. The buttons go through SelectTab, which ignores an index outside
// the list.
TfrmTabsPreview::TfrmTabsPreview(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("frmTabsPreview");
  setWindowTitle(" Preview");
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  auto* layout = new QVBoxLayout(this);
  auto* strip = new QHBoxLayout;
  strip->addStretch();
  tabsPreview = new TTabsDesign;
  tabsPreview->setObjectName("tabsPreview");
  tabsPreview->SetQuality(TQuality::quHi);
  TTabsDesignData data = tabsPreview->Tabs();
  data.Position = TTabPosition::taLeft;
  data.Sound = false;
  tabsPreview->SetTabs(data);
  strip->addWidget(tabsPreview);
  layout->addLayout(strip, 1);
  auto* buttons = new QHBoxLayout;
  const std::pair<const char*, int> moves[] = {{"First tab", 0}, {"Previous tab", 1}, {"Next tab", 2}, {"Last tab", 3}};
  for (const auto& [caption, move] : moves) {
    auto* b = new QPushButton(caption);
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, move = move] {
      const int count = tabsPreview->TabsList().Count();
      const int i = tabsPreview->TabIndex();
      if (count == 0) return;
      if (move == 0) SelectTab(0);
      if (move == 1 && i > 0) SelectTab(i - 1);
      if (move == 2 && i < count - 1) SelectTab(i + 1);
      if (move == 3) SelectTab(count - 1);
    });
  }
  layout->addLayout(buttons);
  resize(360, 420);
}

void TfrmTabsPreview::SetCaptions(const std::vector<std::string>& captions) {
  TStringList list;
  for (const std::string& c : captions) list.Add(c);
  tabsPreview->SetTabsList(list);
  if (!captions.empty()) SelectTab(0);
}

void TfrmTabsPreview::SelectTab(int index) {
  if (index >= 0 && index < tabsPreview->TabsList().Count()) tabsPreview->SetTabIndex(index);
}

int TfrmTabsPreview::TabIndex() const { return tabsPreview->TabIndex(); }

void TfrmTabsPreview::Refresh(const TTabsPreviewLook& look) {
  // Kept before the visibility test, so that showEvent can draw a look that came while the window
  // was hidden.
  look_ = look;
  if (!isVisible()) return;
  TTabsDesignData data = tabsPreview->Tabs();
  // Clamped because the cast itself checks nothing: a Style of 7 becomes 3, one of -1 becomes 0.
  data.Style = static_cast<TTabStyle>(std::clamp(look.Style, 0, 3));
  data.FontName = look.FontName;
  data.Width = look.Width;
  data.FontSize = look.FontSize;
  data.Visible = look.Visible;
  tabsPreview->SetTabs(data);
  // The captions and the look are set separately and may differ in number; only tabs present in
  // both get colours.
  const int count = std::min<int>(tabsPreview->TabsList().Count(), static_cast<int>(look.Tabs.size()));
  for (int i = 0; i < count; ++i) {
    TTabDesignData& tab = tabsPreview->GetTabData(i);
    // Red is in the lowest byte: 0x0000FF gives pure red and 0xFF0000 pure blue.
    const auto colour = [](TColorValue v) { return QColor(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff); };
    tab.Color = colour(look.Tabs[i].Back);
    tab.TextColor = colour(look.Tabs[i].Font);
  }
  tabsPreview->setFixedWidth(look.Width + 10);
  // A full relayout: the window one pixel lower and back.
  resize(width(), height() - 1);
  // Lets the smaller size take effect before the old one returns. Other handlers can run in here,
  // so the look is not read after this point.
  QCoreApplication::processEvents();
  resize(width(), height() + 1);
  tabsPreview->update();
}

void TfrmTabsPreview::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window already counts as visible here, so Refresh gets past its test.
  Refresh(look_);
}

void TfrmTabsPreview::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  emit Closed();
}

void TfrmTabsPreview::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}
