// The snapping and gluing rules of the form magnet, as plain arithmetic over rectangles.
// A magnet form that is dragged snaps its edges to the edges of nearby magnet forms and of
// its area (the screen, the work area or the parent's client area), and carries along the
// forms glued to it. The rules know nothing of windows: the caller describes the forms in
// one coordinate system (screen coordinates) and places them where the rules say.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

enum TMagnetType { mkOnMoving, mkAfterMoving };  // snap while dragging / when the drag ends
enum TScreenArea { saFullScreen, saWorkArea };   // the whole screen / the screen less panels

// A rectangle with exclusive Right and Bottom (Right = Left + width).
struct TMagnetRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TMagnetRect&) const = default;
};

// Screen-edge settings of a magnet.
struct TScreenMagnet {
  TScreenArea Area = saWorkArea;
  uint8_t DesktopPower = 15;  // snap distance to the area's edges, pixels
  bool Top = true;            // edges of the area that attract the form
  bool Bottom = true;
  bool Left = true;
  bool Right = true;
};

// Another visible form whose magnet is switched on, as the rules see it.
struct TMagnetForm {
  intptr_t Id = 0;    // the caller's key for the form (stable for a whole drag)
  TMagnetRect Frame;  // where the form is now
};

// A form glued to the dragged one, and its offset from the dragged form's top-left corner.
struct TGluedObject {
  intptr_t Id = 0;
  int DX = 0;
  int DY = 0;
  bool operator==(const TGluedObject&) const = default;
};
using TGlueList = std::vector<TGluedObject>;

// A new top-left corner for a glued form.
struct TGluedPlacement {
  intptr_t Id = 0;
  int Left = 0;
  int Top = 0;
  bool operator==(const TGluedPlacement&) const = default;
};

// Asked before the dragged form snaps to (or glues) another form; false vetoes.
using TMagnetVeto = std::function<bool(intptr_t id)>;

// Snaps R to the forms in `others` that are not in `glued`: the bottom edge to a form's top,
// then the top edge to its bottom (when the two overlap horizontally), then the right edge to
// a form's left and the left edge to its right (when they overlap vertically), each when the
// edges are less than `power` pixels apart. Keeps R's size. `allow` (may be empty) can veto a
// snap. Returns true when R snapped to any form.
bool SnapToForms(TMagnetRect& R, const std::vector<TMagnetForm>& others, const TGlueList& glued,
                 int power, const TMagnetVeto& allow);

// Snaps R to the edges of `area` that `settings` switches on (top and bottom first, then
// left and right) when an edge is less than DesktopPower pixels away. Keeps R's size.
void SnapToArea(TMagnetRect& R, const TMagnetRect& area, const TScreenMagnet& settings);

// The forms touching `self`: a form touches when one of its edges lies exactly on the facing
// edge line of `self` (the other axis is not compared). `allow` (may be empty) can veto one.
TGlueList BuildGlueList(const TMagnetRect& self, const std::vector<TMagnetForm>& others,
                        const TMagnetVeto& allow);

// Where the glued forms among `others` go when the dragged form's rectangle becomes R.
std::vector<TGluedPlacement> MoveGlued(const TMagnetRect& R, const TGlueList& glued,
                                       const std::vector<TMagnetForm>& others);

// Everything one snap does to the dragged form, with its inputs.
struct TSnapInput {
  TMagnetRect Area;                 // screen, work area or parent's client area
  std::vector<TMagnetForm> Others;  // the other visible, active magnet forms
  TGlueList Glued;                  // forms glued to this one for this drag
  TScreenMagnet Screen;
  int Power = 20;                   // snap distance to other forms, pixels
  bool Glue = false;                // carry the glued forms along
  bool OnlyGlue = false;            // skip the snapping, only carry the glued forms
  TMagnetVeto AllowMagnet;          // may be empty
};

// Snaps R (the form's proposed rectangle) in place: unless OnlyGlue, first to the other forms,
// then, unless it snapped to a form while Glue is off, to the area (the area wins). Returns the
// places of the glued forms when Glue is set.
std::vector<TGluedPlacement> Snap(TMagnetRect& R, const TSnapInput& input);
