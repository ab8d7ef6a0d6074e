// The form magnet component: watches its form's moves, feeds the form's frame, its area and
// the frames of the other magnet forms to the snapping rules (magnet_rules.cpp) and places
// the form and its glued partners where the rules say. Sits on top of Qt's window geometry;
// the windowing system reports each step of a user's drag as a spontaneous move of the form,
// and a short quiet time stands for the end of the drag.
#include "organizer/controls/form_magnet.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "platform/core/exception.h"
#include "platform/gui/property.h"

namespace {

// Turns the form's move events into snapping. A spontaneous move runs from the event filter
// through BeforeHookedMessage to DragStep, which collects the glued partners on the first step,
// restarts the quiet timer and calls Snap; the timeout ends the drag in ExitSizeMove. Snap gathers
// the frames and the area, lets the rules adjust the frame and moves forms through Place.
// placed_at_ and moving_by_glue_ keep the magnet's own moves from counting as drags. Right and
// bottom edges are exclusive: x 10 and width 100 give Right 110.
TMagnetRect ToMagnetRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

// The form's frame in screen coordinates.
TMagnetRect FrameOf(const QWidget* form) {
  if (form->isWindow()) return ToMagnetRect(form->frameGeometry());
  return ToMagnetRect(QRect(form->parentWidget()->mapToGlobal(form->pos()), form->size()));
}

intptr_t KeyOf(const TFormMagnet* magnet) { return reinterpret_cast<intptr_t>(magnet); }

}  // namespace

TMagnetFormHookComponent::TMagnetFormHookComponent(QWidget* form) : QObject(form), form_(form) {
  Assert(form != nullptr, "A form magnet needs a form", "form_magnet");
  form_->installEventFilter(this);
  hooked_ = true;
}

TMagnetFormHookComponent::~TMagnetFormHookComponent() {
  form_->removeEventFilter(this);
  hooked_ = false;
}

bool TMagnetFormHookComponent::eventFilter(QObject* watched, QEvent* event) {
  if (watched != form_) return false;
  if (event->type() == QEvent::WinIdChange) HookRenewed();
  bool handled = false;
  BeforeHookedMessage(event, handled);
  return handled;
}

TFormMagnet::TFormMagnet(QWidget* form) : TMagnetFormHookComponent(form) {
  drag_end_.setSingleShot(true);
  drag_end_.setInterval(kDragEndDelay);
  connect(&drag_end_, &QTimer::timeout, this, &TFormMagnet::ExitSizeMove);
}

bool TFormMagnet::PlatformPlacesWindows() {
  // Wayland does not let a client place its own top-level windows, so drag steps and snapping are
  // skipped there. The prefix also matches names such as wayland-egl.
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void TFormMagnet::SetActive(bool Value) {
  if (StoreChanged(active_, Value) && active_) SnapNow();
}

void TFormMagnet::SnapNow() { Snap(FrameOf(Form()), false); }

void TFormMagnet::BeforeHookedMessage(QEvent* Msg, bool& Handled) {
  switch (Msg->type()) {
    case QEvent::Move: {
      // Moves made by the program (this magnet included) are not drags.
      if (!Msg->spontaneous()) return;
      // The window system can report a move made by Place back as a spontaneous one. That echo is
      // known by its position and dropped; otherwise it would count as a drag step.
      if (placed_at_ && *placed_at_ == Form()->pos()) {
        placed_at_.reset();
        return;
      }
      // A move to anywhere else makes the record stale; if kept, it could swallow a later drag
      // step through that position.
      placed_at_.reset();
      auto* move = static_cast<QMoveEvent*>(Msg);
      // Old minus new is the way back: a move from x 100 to 110 gives -10, which DragStep adds to
      // the present Left 110 to get 100.
      DragStep(move->oldPos() - move->pos());
      return;
    }
    case QEvent::MouseButtonPress:
      Handled = StartClientDrag(Msg);
      return;
    default:
      return;
  }
}

void TFormMagnet::DragStep(QPoint back) {
  if (!active_ || moving_by_glue_ || !PlatformPlacesWindows()) return;
  // Frameless tool windows (pop-ups) are never snapped.
  Qt::WindowFlags flags = Form()->windowFlags();
  // Window types share bits, and a splash screen contains those of Qt::Tool, so the masked type is
  // compared whole.
  if (flags.testFlag(Qt::FramelessWindowHint) && (flags & Qt::WindowType_Mask) == Qt::Tool) return;
  if (!dragging_) {
    if (glue_) {
      // The glue is taken where the form stood before this first step.
      TMagnetRect before = FrameOf(Form());
      before.Left += back.x();
      before.Right += back.x();
      before.Top += back.y();
      before.Bottom += back.y();
      BuildGlueList(before);
    }
    dragging_ = true;
  }
  // Restarting the timer at each step puts ExitSizeMove off until the moves pause.
  drag_end_.start();
  // With mkAfterMoving only the glued partners follow during the drag; the form itself snaps in
  // ExitSizeMove.
  Snap(FrameOf(Form()), magnet_type_ == mkAfterMoving);
  emit OnDragMove(this);
}

void TFormMagnet::ExitSizeMove() {
  dragging_ = false;
  glue_list_.clear();
  if (active_ && !moving_by_glue_ && magnet_type_ == mkAfterMoving) {
    // Partners are collected again from where the form came to rest, so that they follow the final
    // snap. Clearing the list afterwards keeps a later SnapNow from moving them.
    if (glue_) BuildGlueList(FrameOf(Form()));
    SnapNow();
    glue_list_.clear();
  }
}

std::vector<TFormMagnet*> TFormMagnet::OtherMagnets() const {
  std::vector<TFormMagnet*> found;
  const QWidget* form = Form();
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (TFormMagnet* m : top->findChildren<TFormMagnet*>()) {
      // findChildren searches the whole object tree, so a magnet in a window owned by another
      // window turns up under both.
      if (std::find(found.begin(), found.end(), m) != found.end()) continue;
      const QWidget* other = m->Form();
      bool sameParent = form->isWindow() ? other->isWindow()
                                         : !other->isWindow() && other->parentWidget() == form->parentWidget();
      // Comparing meta-objects pairs only magnets of exactly the same class.
      if (m->metaObject() == metaObject() && sameParent && other->isVisible() && other != form &&
          m->Active())
        found.push_back(m);
    }
  }
  return found;
}

std::vector<TMagnetForm> TFormMagnet::OtherForms() const {
  std::vector<TMagnetForm> forms;
  for (TFormMagnet* m : OtherMagnets()) forms.push_back({KeyOf(m), FrameOf(m->Form())});
  return forms;
}

TMagnetRect TFormMagnet::Area() const {
  const QWidget* form = Form();
  if (!form->isWindow()) {
    const QWidget* parent = form->parentWidget();
    return ToMagnetRect(QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size()));
  }
  const QScreen* screen = form->screen();
  if (screen == nullptr) return ToMagnetRect(form->frameGeometry());
  return ToMagnetRect(screen_magnet_.Area == saFullScreen ? screen->geometry() : screen->availableGeometry());
}

void TFormMagnet::BuildGlueList(const TMagnetRect& self) {
  std::vector<TFormMagnet*> magnets = OtherMagnets();
  // The leading :: calls the rule function instead of this method. allow starts as true, so
  // without an OnGlue slot that clears it no partner is refused.
  glue_list_ = ::BuildGlueList(self, OtherForms(), [&](intptr_t id) {
    bool allow = true;
    for (TFormMagnet* m : magnets)
      if (KeyOf(m) == id) emit OnGlue(this, m->Form(), allow);
    return allow;
  });
}

void TFormMagnet::Snap(TMagnetRect R, bool OnlyGlue) {
  if (!PlatformPlacesWindows()) return;
  std::vector<TFormMagnet*> magnets = OtherMagnets();
  TSnapInput input;
  input.Area = Area();
  input.Others = OtherForms();
  input.Glued = glue_list_;
  input.Screen = screen_magnet_;
  input.Power = power_;
  input.Glue = glue_;
  input.OnlyGlue = OnlyGlue;
  input.AllowMagnet = [&](intptr_t id) {
    bool allow = true;
    for (TFormMagnet* m : magnets)
      if (KeyOf(m) == id) emit OnMagnet(this, m->Form(), allow);
    return allow;
  };
  // Adjusts R in place and returns the places for the glued partners.
  std::vector<TGluedPlacement> glued = ::Snap(R, input);
  if (R != FrameOf(Form())) Place(R.Left, R.Top);
  for (const TGluedPlacement& g : glued) {
    for (TFormMagnet* m : magnets) {
      if (KeyOf(m) != g.Id) continue;
      // Keeps events delivered during the move from starting a drag step in the partner; an echo
      // that comes later is caught by the partner's placed_at_.
      m->moving_by_glue_ = true;
      m->Place(g.Left, g.Top);
      m->moving_by_glue_ = false;
    }
  }
}

void TFormMagnet::Place(int left, int top) {
  QWidget* form = Form();
  QPoint target(left, top);
  if (!form->isWindow()) target = form->parentWidget()->mapFromGlobal(target);
  // Without a move there is no echo to expect, and a record made here could swallow a real drag
  // step.
  if (form->pos() == target) return;
  form->move(target);
  placed_at_ = form->pos();
}

bool TFormMagnet::StartClientDrag(QEvent* Msg) {
  if (!form_dragable_) return false;
  auto* press = static_cast<QMouseEvent*>(Msg);
  if (press->button() != Qt::LeftButton) return false;
  QWidget* form = Form();
  if (form->childAt(press->position().toPoint()) != nullptr) return false;
  QWindow* window = form->window()->windowHandle();
  // Without a native window, or when the platform refuses the move, the result is false and the
  // press reaches the form as usual. Once started, the move comes back as spontaneous move events.
  return window != nullptr && window->startSystemMove();
}
