// TFormMagnet: a non-visual component on a form that snaps the form, while the user drags it,
// to the edges of its screen (or of its parent) and to other visible forms with an active
// magnet, and with Glue carries along the magnet forms that touch it. It can also let the
// user drag the form by its bare client area. The rules themselves are in magnet_rules.h.
//
// The magnet needs a windowing system that lets a program place its windows (X11, or the
// offscreen platform of the tests). Where it does not (Wayland), the magnet stays inactive:
// it takes its settings but never moves a window.
#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <optional>

#include "organizer/controls/magnet_rules.h"

class QWidget;

// Base of components that watch every event of their owner form. The component is a child
// of the form and is destroyed with it; the watch follows the form to a re-created native
// window. Of several components on one form, the later-created one sees an event first.
class TMagnetFormHookComponent : public QObject {
  Q_OBJECT

 public:
  // REQUIRES: form is not null; it becomes the owner.
  explicit TMagnetFormHookComponent(QWidget* form);
  ~TMagnetFormHookComponent() override;

  QWidget* Form() const { return form_; }
  bool Hooked() const { return hooked_; }

 protected:
  // Called for each event of the form before the form sees it; setting Handled drops it.
  virtual void BeforeHookedMessage(QEvent* Msg, bool& Handled) {}
  // Called after the form got a new native window.
  virtual void HookRenewed() {}

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* form_;        // the owner, not owned
  bool hooked_ = false;  // the event filter is installed
};

class TFormMagnet : public TMagnetFormHookComponent {
  Q_OBJECT

 public:
  // REQUIRES: form is not null; it becomes the owner.
  explicit TFormMagnet(QWidget* form);

  bool Active() const { return active_; }
  // Switching the magnet on snaps the form at once; setting the same value does nothing.
  void SetActive(bool Value);
  bool Glue() const { return glue_; }
  void SetGlue(bool Value) { glue_ = Value; }
  bool FormDragable() const { return form_dragable_; }
  void SetFormDragable(bool Value) { form_dragable_ = Value; }
  TMagnetType MagnetType() const { return magnet_type_; }
  void SetMagnetType(TMagnetType Value) { magnet_type_ = Value; }
  uint8_t Power() const { return power_; }
  void SetPower(uint8_t Value) { power_ = Value; }
  TScreenMagnet& ScreenMagnet() { return screen_magnet_; }
  const TScreenMagnet& ScreenMagnet() const { return screen_magnet_; }

  // Snaps the form where it stands now (to other forms and to its area) and places the
  // forms glued to it.
  void SnapNow();

  // True when the windowing system lets the program place its windows.
  static bool PlatformPlacesWindows();

  // Quiet time after the last move of the form that ends a drag (the windowing system does
  // not report the end of a move), milliseconds.
  static constexpr int kDragEndDelay = 300;

 signals:
  // Asked before the form glues AnotherForm; AllowGlue starts true.
  void OnGlue(QObject* Sender, QWidget* AnotherForm, bool& AllowGlue);
  // Asked before the form snaps to AnotherForm; AllowMagnet starts true.
  void OnMagnet(QObject* Sender, QWidget* AnotherForm, bool& AllowMagnet);
  // After each processed step of a drag.
  void OnDragMove(QObject* Sender);

 protected:
  void BeforeHookedMessage(QEvent* Msg, bool& Handled) override;

 private:
  // One step of a drag: the windowing system moved the form; `back` leads to where it stood.
  void DragStep(QPoint back);
  // The drag has ended.
  void ExitSizeMove();
  // Applies the rules to R and places the form and its glued partners.
  void Snap(TMagnetRect R, bool OnlyGlue);
  // Glues the touching magnet forms to `self`, the form's frame.
  void BuildGlueList(const TMagnetRect& self);
  // The other visible, active magnets whose forms share this form's parent.
  std::vector<TFormMagnet*> OtherMagnets() const;
  std::vector<TMagnetForm> OtherForms() const;
  TMagnetRect Area() const;
  // Moves the form's frame to (left, top) in screen coordinates.
  void Place(int left, int top);
  bool StartClientDrag(QEvent* Msg);

  bool active_ = true;
  bool glue_ = false;
  bool form_dragable_ = false;
  TMagnetType magnet_type_ = mkOnMoving;
  uint8_t power_ = 20;
  TScreenMagnet screen_magnet_;

  bool moving_by_glue_ = false;         // a glued partner is placing this form
  bool dragging_ = false;               // between the first step of a drag and its end
  TGlueList glue_list_;                 // partners glued for the current drag
  std::optional<QPoint> placed_at_;     // where this magnet last put the form, until echoed
  QTimer drag_end_;                     // fires kDragEndDelay after the last drag step
};
