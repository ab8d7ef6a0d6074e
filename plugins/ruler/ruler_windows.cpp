// The screen ruler windows: layouts, length texts, the context menu, dragging and keys.
#include "plugins/ruler/ruler_windows.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>
#include <QWindow>

#include "platform/gui/colors.h"
#include "platform/gui/dialog_basics.h"

namespace ruler {

// Draws measuring rulers as frameless windows that stay on top. TRulerWindow holds what they
// share: the menu, colours, keys, dragging and the reaction to a new size. Each derived window
// adds its rulers and corners in its constructor and supplies the layout, the open middle and the
// place of the length text. A new size runs LayOut, then the mask, then DisplayLength, in that
// order, because the text measures the rulers as laid out. RulerColor is shared by the windows: a
// colour picked in one is the colour the next one opens with.
uint32_t RulerColor = kDefaultRulerColor;

namespace {

constexpr int kThickness = 40;      // rulers of the frames
constexpr int kStraightHeight = 65;  // the straight ruler's thickness

// One flat colour, so any pixel of it gives the colour back; the colour menu relies on that when
// an entry is clicked.
QIcon Swatch(uint32_t color) {
  QPixmap swatch(16, 16);
  swatch.fill(ColorFromValue(color));
  return QIcon(swatch);
}

// The colour of a swatch: its top-left pixel.
uint32_t SwatchColor(const QIcon& icon) {
  return ValueFromColor(icon.pixmap(16, 16).toImage().pixelColor(0, 0));
}

QLabel* LengthLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  // Lets clicks through to the window, so that dragging and the menu also work on top of the text.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

// ---- TRulerWindow

TRulerWindow::TRulerWindow(TRulerKind kind, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      pop1(new QMenu(this)),
      kind_(kind),
      actions_(*pop1) {
  // Closing deletes the object, so a pointer to a ruler window must not be used after close.
  setAttribute(Qt::WA_DeleteOnClose);
  // Without a focus policy the window would not take the focus by click, and the arrow keys work
  // only with it.
  setFocusPolicy(Qt::StrongFocus);
  // Makes Qt paint the palette's window colour, which SetRulercolor sets.
  setAutoFillBackground(true);
  lblLength = LengthLabel(this, "lblLength");
  // No ruler exists yet at this point, so the menu is built from kind_ alone; checks and greyed
  // items are left to pop1Popup.
  BuildMenu();
}

QAction* TRulerWindow::AddAction(const char* name, const char* caption, const char* hint,
                                 int tag) {
  return actions_.Add(name, caption, hint, QKeySequence(), tag);
}

QAction* TRulerWindow::Action(const std::string& name) const { return actions_.Find(name); }

void TRulerWindow::BuildMenu() {
  pop1->setObjectName("pop1");
  pop1->setToolTipsVisible(true);
  connect(AddAction("acDelete", "Delete", "Delete this ruler"), &QAction::triggered, this,
          [this] { acDeleteExecute(); });
  pop1->addSeparator();
  // These six are only created here; TfrmRuler looks them up by name and connects them, so the
  // names must match there and in pop1Popup.
  if (kind_ == TRulerKind::rkStraight) {
    AddAction("acVertical", "Vertical", "Vertical");
    AddAction("acHorizontal", "Horizontal", "Horizontal");
    pop1->addSeparator();
    AddAction("acTop", "Top", "Top");
    AddAction("acBottom", "Bottom", "Bottom");
    AddAction("acLeft", "Left", "Left");
    AddAction("acRight", "Right", "Right");
    pop1->addSeparator();
  }
  // The tags count from 1 and pick the unit in acUnitsExecute, so both lists must keep the same
  // order.
  for (auto [name, caption, tag] : {std::tuple{"acPixels", "Pixels", 1},
                                    {"acMillimeters", "Millimeters", 2},
                                    {"acCentimeters", "Centimeters", 3},
                                    {"acInches", "Inches", 4}}) {
    QAction* action = AddAction(name, caption, caption, tag);
    action->setCheckable(true);
    // The init capture copies tag, since a structured binding cannot be captured by plain name
    // before C++20.
    connect(action, &QAction::triggered, this, [this, tag = tag] { acUnitsExecute(tag); });
  }
  pop1->addSeparator();
  auto* scale = new QWidget;
  auto* row = new QHBoxLayout(scale);
  row->setContentsMargins(24, 2, 8, 2);
  row->addWidget(new QLabel("Scale %"));
  txtScale = new QLineEdit;
  txtScale->setObjectName("txtScale");
  txtScale->setFixedWidth(60);
  row->addWidget(txtScale);
  auto* scale_action = new QWidgetAction(pop1);
  // The action takes ownership of the widget, which is why it was made without a parent.
  scale_action->setDefaultWidget(scale);
  pop1->addAction(scale_action);
  // A scale is taken over on Enter only; text left in the box is replaced when the menu next
  // opens.
  connect(txtScale, &QLineEdit::returnPressed, this, [this] { txtScaleAcceptText(); });
  mnuColors = pop1->addMenu("Ruler Color");
  mnuColors->setObjectName("mnuColors");
  for (const TRulerColorEntry& entry : kRulerColors) {
    QAction* action = mnuColors->addAction(Swatch(entry.Color), entry.Caption);
    // The colour is read back from the entry's own icon, so the icon must stay a flat swatch.
    connect(action, &QAction::triggered, this,
            [this, action] { tbColorsClick(SwatchColor(action->icon())); });
  }
  connect(pop1, &QMenu::aboutToShow, this, [this] { pop1Popup(); });
}

TWyRuler* TRulerWindow::AddRuler(const char* name, TRulerDir direction) {
  auto* r = new TWyRuler(this);
  r->setObjectName(name);
  r->SetFlat(true);
  r->SetDirection(direction);
  // Being in this list is what makes a ruler follow changes of colour, unit, scale and density.
  rulers_.push_back(r);
  // A new child is stacked above its older siblings and would cover the length text.
  lblLength->raise();
  return r;
}

TWyRulerCorner* TRulerWindow::AddCorner(const char* name, TCornerPos position) {
  auto* c = new TWyRulerCorner(this);
  c->setObjectName(name);
  c->SetFlat(true);
  c->SetPosition(position);
  // Corners follow colour, unit and density through this list; the scale goes to the rulers alone.
  corners_.push_back(c);
  return c;
}

void TRulerWindow::SetPixelsPerInch(double pixels_per_inch) {
  for (TWyRuler* r : rulers_) r->SetPixelsPerInch(pixels_per_inch);
  for (TWyRulerCorner* c : corners_) c->SetPixelsPerInch(pixels_per_inch);
  // The same pixels now measure another length, so the text must be worked out again.
  DisplayLength();
}

void TRulerWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shown again (the desktop hid and brought back the organizer's windows): it stays where
  // it was, in its own colour.
  if (shown_) return;
  // From here on FormShow is not run again for this window, so a later show neither recentres nor
  // recolours it.
  shown_ = true;
  FormShow();
}

void TRulerWindow::FormShow() {
  // Starts in the colour last picked in any ruler window, or the one put into RulerColor from
  // outside.
  tbColorsClick(RulerColor);
  if (QWidget* owner = parentWidget()) CentreOverOwner(*this, owner->window());
  setFocus();
}

void TRulerWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TRulerWindow::FormResize() {
  // First, because DisplayLength below reads the sizes that the rulers get here.
  LayOut();
  lblLength->raise();
  // The hole is cut out of the window's shape, so what lies beneath shows through and gets the
  // clicks there. A ruler without a hole has to drop the mask, or one set for an earlier size
  // would clip it.
  const QRect hole = Hole();
  if (hole.isEmpty())
    clearMask();
  else
    setMask(QRegion(rect()) - QRegion(hole));
  DisplayLength();
}

void TRulerWindow::SetRulercolor(const QColor& color, const QColor& scale_color) {
  // The window itself is coloured too, as it is the background behind the child widgets.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, color);
  setPalette(palette);
  for (TWyRuler* r : rulers_) {
    r->SetColor(color);
    r->SetScaleColor(scale_color);
  }
  for (TWyRulerCorner* c : corners_) {
    c->SetColor(color);
    c->SetScaleColor(scale_color);
  }
}

void TRulerWindow::tbColorsClick(uint32_t color) {
  // Only the shared value and this window change; other open rulers keep the colour they have. The
  // band for the numbers is derived from it, for example wheat 245, 222, 179 gives 194, 171, 128.
  RulerColor = color;
  SetRulercolor(ColorFromValue(color), ColorFromValue(ScaleColorOf(color)));
}

// Brings the menu up to date just before it opens. The first ruler can speak for the rest because
// units and scale are set on the whole list at once.
void TRulerWindow::pop1Popup() {
  txtScale->setText(QString::number(FirstRuler()->Scale()));
  const TRulerUnit unit = FirstRuler()->Units();
  const std::pair<const char*, TRulerUnit> units[] = {{"acPixels", TRulerUnit::ruPixel},
                                                      {"acMillimeters", TRulerUnit::ruMilli},
                                                      {"acCentimeters", TRulerUnit::ruCenti},
                                                      {"acInches", TRulerUnit::ruInch}};
  for (auto [name, u] : units) actions_[name]->setChecked(u == unit);
  // The frames have no edge or direction entries, so the lookups below would ask for actions that
  // were never added.
  if (kind_ != TRulerKind::rkStraight) return;
  const TRulerDir direction = FirstRuler()->Direction();
  // An entry is enabled when it would change something: with rdTop only Top is open, and it
  // switches to rdBottom, after which only Bottom is open and leads back. So one of these four is
  // enabled at a time.
  actions_["acTop"]->setEnabled(direction == TRulerDir::rdTop);
  actions_["acBottom"]->setEnabled(direction == TRulerDir::rdBottom);
  actions_["acLeft"]->setEnabled(direction == TRulerDir::rdLeft);
  actions_["acRight"]->setEnabled(direction == TRulerDir::rdRight);
  actions_["acVertical"]->setEnabled(IsHorizontal(direction));
  actions_["acHorizontal"]->setEnabled(!IsHorizontal(direction));
}

void TRulerWindow::acUnitsExecute(int tag) {
  static const TRulerUnit kUnits[] = {TRulerUnit::ruPixel, TRulerUnit::ruMilli,
                                      TRulerUnit::ruCenti, TRulerUnit::ruInch};
  // Keeps tag - 1 within the four entries of kUnits.
  if (tag < 1 || tag > 4) return;
  for (TWyRuler* r : rulers_) r->SetUnits(kUnits[tag - 1]);
  for (TWyRulerCorner* c : corners_) c->SetUnits(kUnits[tag - 1]);
  DisplayLength();
}

void TRulerWindow::txtScaleAcceptText() {
  bool number = false;
  int scale = txtScale->text().trimmed().toInt(&number);
  // Text that is not a whole number, such as "abc" or "12.5", becomes 100, and the box shows it.
  if (!number) {
    txtScale->setText("100");
    scale = 100;
  }
  for (TWyRuler* r : rulers_) r->SetScale(scale);
  DisplayLength();
}

void TRulerWindow::acDeleteExecute() { close(); }

// Measures the rulers and not the window, so the thickness of the frame does not count: a corner
// ruler 340 pixels wide has a 300 pixel ruler and reports 300 at 100 percent. That is the size of
// the open middle.
void TRulerWindow::DisplayFrameLength(const TWyRuler* width_ruler, const TWyRuler* height_ruler) {
  const std::string text = FrameLengthText(width_ruler->PixelToUnit(width_ruler->width()),
                                           height_ruler->PixelToUnit(height_ruler->height()),
                                           FirstRuler()->Units());
  lblLength->setText(QString::fromStdString(text));
  // Callers place the label by its width and height afterwards, so it has to fit its new text
  // first.
  lblLength->adjustSize();
  // Only the square frame has a second label; it repeats the same text.
  if (lblLength2 != nullptr) {
    lblLength2->setText(lblLength->text());
    lblLength2->adjustSize();
  }
}

// ---- keys and mouse

void TRulerWindow::keyPressEvent(QKeyEvent* event) {
  FormKeyDown(event->key(), event->modifiers());
}

void TRulerWindow::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  TArrowKey arrow;
  switch (key) {
    case Qt::Key_Left: arrow = TArrowKey::akLeft; break;
    case Qt::Key_Right: arrow = TArrowKey::akRight; break;
    case Qt::Key_Up: arrow = TArrowKey::akUp; break;
    case Qt::Key_Down: arrow = TArrowKey::akDown; break;
    default: return;
  }
  const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier;
  // Keypad is left out because some platforms set it for the arrow keys themselves. Alt or Meta
  // still count as other and cancel the key: Ctrl+Right moves a corner ruler by 15, with Alt held
  // it does nothing.
  const bool other = modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier);
  const TKeyStep step = RulerKeyStep(kind_, IsVertical(), arrow, shift, ctrl, other);
  if (step.dx != 0 || step.dy != 0) move(pos() + QPoint(step.dx, step.dy));
  // Qt holds the result to the minimum size from the constructor, and the resize event then lays
  // the window out again.
  if (step.dw != 0 || step.dh != 0) resize(width() + step.dw, height() + step.dh);
}

void TRulerWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    pop1->popup(event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  // Decided once at the press and kept for the drag, so the action does not change when the
  // pointer leaves the grip.
  drag_area_ = RulerHitTest(kind_, IsVertical(), width(), height(), at.x(), at.y());
  QWindow* handle = windowHandle();
  // The window system is asked to do the drag first, since some, such as Wayland, do not let a
  // program place its own windows. False means it declined or that there is no native window yet.
  bool system = false;
  if (handle != nullptr) {
    switch (drag_area_) {
      case THitArea::haCaption: system = handle->startSystemMove(); break;
      case THitArea::haRightEdge: system = handle->startSystemResize(Qt::RightEdge); break;
      case THitArea::haBottomEdge: system = handle->startSystemResize(Qt::BottomEdge); break;
      case THitArea::haTopEdge: system = handle->startSystemResize(Qt::TopEdge); break;
    }
  }
  // Only a refused drag is followed by hand; otherwise both would move the window.
  dragging_ = !system;
  // Screen coordinates, because positions relative to the window would shift as it moves under the
  // pointer.
  drag_start_ = event->globalPosition().toPoint();
  drag_geometry_ = geometry();
}

void TRulerWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const QPoint delta = event->globalPosition().toPoint() - drag_start_;
  // Starts from the geometry at the press and adds the whole distance each time, so nothing is
  // lost when the pointer overshoots the minimum size and comes back.
  QRect g = drag_geometry_;
  switch (drag_area_) {
    case THitArea::haCaption: g.moveTopLeft(g.topLeft() + delta); break;
    // A 340 wide corner ruler dragged 320 to the left would be 20 wide and stops at its minimum of
    // 41.
    case THitArea::haRightEdge: g.setWidth(std::max(minimumWidth(), g.width() + delta.x())); break;
    case THitArea::haBottomEdge:
      g.setHeight(std::max(minimumHeight(), g.height() + delta.y()));
      break;
    case THitArea::haTopEdge:
      // The bottom stays put while the top moves. QRect's bottom is top + height - 1, hence the +
      // 1: with bottom 339 and minimum 41 the top stops at 299, which leaves exactly 41.
      g.setTop(std::min(g.bottom() - minimumHeight() + 1, g.top() + delta.y()));
      break;
  }
  setGeometry(g);
}

void TRulerWindow::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

// ---- TfrmRuler

TfrmRuler::TfrmRuler(QWidget* owner) : TRulerWindow(TRulerKind::rkStraight, owner) {
  setObjectName("frmRuler");
  setWindowTitle("Ruler");
  // LayOut and DisplayLength use rule1 without a check, so it must exist before a resize event can
  // arrive.
  rule1 = AddRuler("rule1", TRulerDir::rdTop);
  // The same in both directions, because turning the ruler swaps length and thickness.
  setMinimumSize(20, 20);
  resize(500, kStraightHeight);
  connect(Action("acVertical"), &QAction::triggered, this, [this] { acVerticalExecute(); });
  connect(Action("acHorizontal"), &QAction::triggered, this, [this] { acHorizontalExecute(); });
  // Top puts the ticks on the top edge: a ruler lying along the bottom of what it measures.
  for (auto [name, direction] : {std::pair{"acTop", TRulerDir::rdBottom},
                                 {"acBottom", TRulerDir::rdTop},
                                 {"acLeft", TRulerDir::rdRight},
                                 {"acRight", TRulerDir::rdLeft}})
    connect(Action(name), &QAction::triggered, this,
            [this, direction = direction] { acEdgeExecute(direction); });
}

void TfrmRuler::LayOut() { rule1->setGeometry(rect()); }

void TfrmRuler::acVerticalExecute() {
  // The direction comes before the resize, whose layout and length text depend on it. The old
  // width becomes the new height: 500 x 65 turns into 65 x 500.
  rule1->SetDirection(TRulerDir::rdLeft);
  resize(kStraightHeight, width());
}

void TfrmRuler::acHorizontalExecute() {
  rule1->SetDirection(TRulerDir::rdTop);
  // Here height() is still the upright ruler's length and becomes the width.
  resize(height(), kStraightHeight);
}

void TfrmRuler::acEdgeExecute(TRulerDir direction) {
  rule1->SetDirection(direction);
  // The size stays the same, so no resize event comes and layout and text are refreshed by hand.
  LayOut();
  DisplayLength();
}

void TfrmRuler::DisplayLength() {
  const bool horizontal = IsHorizontal(rule1->Direction());
  // Measures along the ruler: the width when it lies flat, the height when it stands.
  const double length = rule1->PixelToUnit(horizontal ? rule1->width() : rule1->height());
  lblLength->setText(QString::fromStdString(StraightLengthText(length, rule1->Units())));
  lblLength->adjustSize();
  const int w = width(), h = height(), lw = lblLength->width(), lh = lblLength->height();
  switch (rule1->Direction()) {
    // The label's lower edge is held at 60, five pixels above the end of the 65 pixel thickness: a
    // label 20 high goes to y 40.
    case TRulerDir::rdBottom: lblLength->move((w - lw) / 2, 60 - lh); break;
    case TRulerDir::rdTop: lblLength->move((w - lw) / 2, 5); break;
    case TRulerDir::rdLeft: lblLength->move(1, h / 2); break;
    case TRulerDir::rdRight: lblLength->move(w - lw - 1, h / 2); break;
  }
}

// ---- TfrmCorner1: rulers on the left and at the bottom

TfrmCorner1::TfrmCorner1(QWidget* owner) : TRulerWindow(TRulerKind::rkCorner1, owner) {
  setObjectName("frmCorner1");
  setWindowTitle("Corner Ruler");
  rule1 = AddRuler("rule1", TRulerDir::rdLeft);
  rule2 = AddRuler("rule2", TRulerDir::rdBottom);
  cnr1 = AddCorner("cnr1", TCornerPos::cpLeftBottom);
  // One pixel more than the ruler's thickness, so the open middle never becomes empty.
  setMinimumSize(kThickness + 1, kThickness + 1);
  resize(340, 340);
}

QRect TfrmCorner1::Hole() const {
  // Reaches the top and right edges, where this frame has no rulers, leaving an L shape: at 340 x
  // 340 it is 300 x 300 from (40, 0).
  return QRect(kThickness, 0, width() - kThickness, height() - kThickness);
}

void TfrmCorner1::LayOut() {
  const int w = width(), h = height(), t = kThickness;
  // The rulers stop where the corner begins, so the three parts touch without overlapping: at 340
  // the upright one is 40 x 300 and the corner starts at y 300.
  rule1->setGeometry(0, 0, t, h - t);
  rule2->setGeometry(t, h - t, w - t, t);
  cnr1->setGeometry(0, h - t, t, t);
}

void TfrmCorner1::DisplayLength() {
  // The lower ruler gives the width and the left one the height, so their order here is the
  // reverse of their creation.
  DisplayFrameLength(rule2, rule1);
  // Placed after the text is set, as both coordinates use the label's new size. It sits on the
  // lower ruler, since a label over the hole would be masked away.
  lblLength->move((width() - lblLength->width()) / 2, height() - 2 - lblLength->height());
}

// ---- TfrmCorner2: rulers at the top and on the left

TfrmCorner2::TfrmCorner2(QWidget* owner) : TRulerWindow(TRulerKind::rkCorner2, owner) {
  setObjectName("frmCorner2");
  setWindowTitle("Corner Ruler");
  ruleTop = AddRuler("ruleTop", TRulerDir::rdTop);
  ruleLeft = AddRuler("ruleLeft", TRulerDir::rdLeft);
  cnr1 = AddCorner("cnr1", TCornerPos::cpLeftTop);
  setMinimumSize(kThickness + 1, kThickness + 1);
  resize(340, 340);
}

QRect TfrmCorner2::Hole() const {
  // Open to the right and at the bottom: at 340 x 340 it starts at (40, 40) and runs to both far
  // edges.
  return QRect(kThickness, kThickness, width() - kThickness, height() - kThickness);
}

void TfrmCorner2::LayOut() {
  const int w = width(), h = height(), t = kThickness;
  ruleTop->setGeometry(t, 0, w - t, t);
  ruleLeft->setGeometry(0, t, t, h - t);
  cnr1->setGeometry(0, 0, t, t);
}

void TfrmCorner2::DisplayLength() {
  DisplayFrameLength(ruleTop, ruleLeft);
  // Two pixels from the top puts the text on the upper ruler, clear of the hole.
  lblLength->move((width() - lblLength->width()) / 2, 2);
}

// ---- TfrmSquare: rulers on all four sides

TfrmSquare::TfrmSquare(QWidget* owner) : TRulerWindow(TRulerKind::rkSquare, owner) {
  setObjectName("frmSquare");
  setWindowTitle("Square Ruler");
  ruleTop = AddRuler("ruleTop", TRulerDir::rdTop);
  ruleBottom = AddRuler("ruleBottom", TRulerDir::rdBottom);
  ruleLeft = AddRuler("ruleLeft", TRulerDir::rdLeft);
  ruleRight = AddRuler("ruleRight", TRulerDir::rdRight);
  cnrTopLeft = AddCorner("cnrTopLeft", TCornerPos::cpLeftTop);
  cnrTopRight = AddCorner("cnrTopRight", TCornerPos::cpRightTop);
  cnrBottomLeft = AddCorner("cnrBottomLeft", TCornerPos::cpLeftBottom);
  cnrBottomRight = AddCorner("cnrBottomRight", TCornerPos::cpRightBottom);
  // Created after the rulers and corners, so it is stacked above them without being raised.
  lblLength2 = LengthLabel(this, "lblLength2");
  // Two rulers face each other in each direction, so 81 pixels are needed to leave one open.
  setMinimumSize(2 * kThickness + 1, 2 * kThickness + 1);
  // 380 less two rulers of 40 opens with a middle of 300 x 300.
  resize(380, 380);
}

QRect TfrmSquare::Hole() const {
  // Closed on all four sides, so both thicknesses come off the width and the height.
  return QRect(kThickness, kThickness, width() - 2 * kThickness, height() - 2 * kThickness);
}

void TfrmSquare::LayOut() {
  const int w = width(), h = height(), t = kThickness;
  // All four rulers are shortened by a corner at each end: 300 long in a window of 380.
  ruleTop->setGeometry(t, 0, w - 2 * t, t);
  ruleBottom->setGeometry(t, h - t, w - 2 * t, t);
  ruleLeft->setGeometry(0, t, t, h - 2 * t);
  ruleRight->setGeometry(w - t, t, t, h - 2 * t);
  cnrTopLeft->setGeometry(0, 0, t, t);
  cnrTopRight->setGeometry(w - t, 0, t, t);
  cnrBottomLeft->setGeometry(0, h - t, t, t);
  cnrBottomRight->setGeometry(w - t, h - t, t, t);
}

void TfrmSquare::DisplayLength() {
  // Top and left are enough, because LayOut gives opposite rulers the same length.
  DisplayFrameLength(ruleTop, ruleLeft);
  lblLength->move((width() - lblLength->width()) / 2, 2);
  // The copy goes to the left end of the lower ruler, just past the corner, and needs its height
  // set by the call above.
  lblLength2->move(kThickness + 2, height() - 2 - lblLength2->height());
}

}  // namespace ruler
