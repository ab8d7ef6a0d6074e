// The form magnet's rules: snapping a dragged rectangle to other rectangles and to the edges
// of its area, finding the rectangles glued to it and carrying them along. Plain arithmetic;
// the magnet component (form_magnet.cpp) feeds it the windows' frames and applies the result.
#include "organizer/controls/magnet_rules.h"

#include <algorithm>

namespace {

bool IsGlued(const TGlueList& glued, intptr_t id) {
  return std::any_of(glued.begin(), glued.end(),
                     [id](const TGluedObject& g) { return g.Id == id; });
}

// True when `edge` lies within `power` pixels of `target`: short of it, or beyond it when the
// veto allows (the veto is asked only when the edge is near).
bool Attracts(int edge, int target, int power, const TMagnetVeto& allow, intptr_t id) {
  bool near = (target - power < edge && edge < target) || (target < edge && edge < target + power);
  return near && (!allow || allow(id));
}

// Snaps the span [lo, hi) along one axis against another form's span [targetLo, targetHi):
// first its high end to the target's low end, then its low end to the target's high end.
bool SnapSpan(int& lo, int& hi, int targetLo, int targetHi, int power, const TMagnetVeto& allow,
              intptr_t id) {
  const int size = hi - lo;
  bool snapped = false;
  if (Attracts(hi, targetLo, power, allow, id)) {
    lo = targetLo - size;
    hi = targetLo;
    snapped = true;
  }
  if (Attracts(lo, targetHi, power, allow, id)) {
    lo = targetHi;
    hi = targetHi + size;
    snapped = true;
  }
  return snapped;
}

}  // namespace

bool SnapToForms(TMagnetRect& R, const std::vector<TMagnetForm>& others, const TGlueList& glued,
                 int power, const TMagnetVeto& allow) {
  bool snapped = false;
  for (const TMagnetForm& o : others) {
    if (IsGlued(glued, o.Id)) continue;
    const TMagnetRect& f = o.Frame;
    if (R.Right > f.Left && f.Right > R.Left)
      snapped |= SnapSpan(R.Top, R.Bottom, f.Top, f.Bottom, power, allow, o.Id);
    if (R.Bottom > f.Top && f.Bottom > R.Top)
      snapped |= SnapSpan(R.Left, R.Right, f.Left, f.Right, power, allow, o.Id);
  }
  return snapped;
}

void SnapToArea(TMagnetRect& R, const TMagnetRect& area, const TScreenMagnet& settings) {
  const int d = settings.DesktopPower;
  const int w = R.Width();
  const int h = R.Height();
  auto near = [d](int edge, int target) { return target - d < edge && edge < target + d; };
  if (settings.Top && near(R.Top, area.Top)) {
    R.Top = area.Top;
    R.Bottom = R.Top + h;
  }
  if (settings.Bottom && near(R.Bottom, area.Bottom)) {
    R.Bottom = area.Bottom;
    R.Top = R.Bottom - h;
  }
  if (settings.Left && near(R.Left, area.Left)) {
    R.Left = area.Left;
    R.Right = R.Left + w;
  }
  if (settings.Right && near(R.Right, area.Right)) {
    R.Right = area.Right;
    R.Left = R.Right - w;
  }
}

TGlueList BuildGlueList(const TMagnetRect& self, const std::vector<TMagnetForm>& others,
                        const TMagnetVeto& allow) {
  TGlueList list;
  for (const TMagnetForm& o : others) {
    const TMagnetRect& f = o.Frame;
    bool touches = self.Bottom == f.Top || self.Right == f.Left || f.Bottom == self.Top ||
                   f.Right == self.Left;
    if (touches && (!allow || allow(o.Id)))
      list.push_back({o.Id, f.Left - self.Left, f.Top - self.Top});
  }
  return list;
}

std::vector<TGluedPlacement> MoveGlued(const TMagnetRect& R, const TGlueList& glued,
                                       const std::vector<TMagnetForm>& others) {
  std::vector<TGluedPlacement> places;
  for (const TMagnetForm& o : others) {
    for (const TGluedObject& g : glued)
      if (g.Id == o.Id) places.push_back({o.Id, R.Left + g.DX, R.Top + g.DY});
  }
  return places;
}

std::vector<TGluedPlacement> Snap(TMagnetRect& R, const TSnapInput& input) {
  if (!input.OnlyGlue) {
    bool snapped = SnapToForms(R, input.Others, input.Glued, input.Power, input.AllowMagnet);
    if (!(snapped && !input.Glue)) SnapToArea(R, input.Area, input.Screen);
  }
  if (!input.Glue) return {};
  return MoveGlued(R, input.Glued, input.Others);
}
