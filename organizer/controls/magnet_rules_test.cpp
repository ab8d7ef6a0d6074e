// Tables of cases for the magnet's rules: snapping to other forms and to the area's edges,
// building the glue list and carrying glued forms along.
#include "organizer/controls/magnet_rules.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of TMagnetRect, outside the unnamed namespace below. Without it a failed EXPECT_EQ would show
// the rectangles as raw bytes.
void PrintTo(const TMagnetRect& r, std::ostream* os) {
  *os << "(" << r.Left << "," << r.Top << ")-(" << r.Right << "," << r.Bottom << ")";
}

namespace {

// Right and Bottom come out exclusive, so Box(200, 200, 100, 100) ends at 300, 300.
TMagnetRect Box(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

struct FormSnapCase {
  const char* name;
  TMagnetRect moving;
  TMagnetRect expected;
  bool snapped;
};

// The other form sits at (200, 200), 100 x 100; the moving form is 50 x 40; Power 20.
TEST(MagnetRules, SnapsToAnotherFormsEdges) {
  const TMagnetRect other = Box(200, 200, 100, 100);
  // The distance limit is strict. With Power 20 the target's top at 200 attracts a bottom edge
  // above 180: top 141 puts the bottom at 181, which snaps, while 140 puts it at 180, which stays.
  // In the last row the bottom first moves from 205 to 200; the forms then no longer overlap
  // vertically, so the left edge at 290 is not pulled to 300.
  const FormSnapCase cases[] = {
      {"bottom 5 px above the top jumps down", Box(220, 155, 50, 40), Box(220, 160, 50, 40), true},
      {"bottom exactly on the top stays", Box(220, 160, 50, 40), Box(220, 160, 50, 40), false},
      {"bottom 19 px above snaps", Box(220, 141, 50, 40), Box(220, 160, 50, 40), true},
      {"bottom 20 px above stays", Box(220, 140, 50, 40), Box(220, 140, 50, 40), false},
      {"bottom 5 px into the top snaps back", Box(220, 165, 50, 40), Box(220, 160, 50, 40), true},
      {"top 3 px below the bottom snaps up", Box(220, 303, 50, 40), Box(220, 300, 50, 40), true},
      {"top 3 px above the bottom snaps down", Box(220, 297, 50, 40), Box(220, 300, 50, 40), true},
      {"right edge near the left snaps", Box(140, 230, 50, 40), Box(150, 230, 50, 40), true},
      {"left edge near the right snaps", Box(310, 230, 50, 40), Box(300, 230, 50, 40), true},
      {"no horizontal overlap: no vertical snap", Box(300, 155, 50, 40), Box(300, 155, 50, 40), false},
      {"no vertical overlap: no horizontal snap", Box(140, 300, 50, 40), Box(140, 300, 50, 40), false},
      {"far away stays", Box(500, 500, 50, 40), Box(500, 500, 50, 40), false},
      {"diagonal near a corner does not snap", Box(141, 157, 50, 40), Box(141, 157, 50, 40), false},
      {"once on top it no longer lies beside", Box(290, 165, 50, 40), Box(290, 160, 50, 40), true},
  };
  for (const FormSnapCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMagnetRect r = c.moving;
    bool snapped = SnapToForms(r, {{1, other}}, {}, 20, {});
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(snapped, c.snapped);
  }
}

TEST(MagnetRules, VetoStopsTheSnapOnBothSidesOfTheEdge) {
  const TMagnetRect other = Box(200, 200, 100, 100);
  int asked = 0;
  auto refuse = [&](intptr_t id) {
    EXPECT_EQ(id, 7);
    ++asked;
    return false;
  };
  // The bottom edge lies at 195, then at 205, so both sides of the target line at 200 are tried.
  // Each pass brings one edge within range, which is why the veto is asked twice in all.
  for (TMagnetRect r : {Box(220, 155, 50, 40), Box(220, 165, 50, 40)}) {
    TMagnetRect before = r;
    EXPECT_FALSE(SnapToForms(r, {{7, other}}, {}, 20, refuse));
    EXPECT_EQ(r, before);
  }
  EXPECT_EQ(asked, 2);
  // A form that is not near is never asked about.
  TMagnetRect far = Box(0, 0, 10, 10);
  SnapToForms(far, {{7, other}}, {}, 20, refuse);
  EXPECT_EQ(asked, 2);
}

TEST(MagnetRules, GluedFormsDoNotAttract) {
  TMagnetRect r = Box(220, 155, 50, 40);
  // This rectangle is the first row of the table above, which snaps to top 160 when form 1 is
  // free; here the Id in the glue list makes the loop pass over it.
  EXPECT_FALSE(SnapToForms(r, {{1, Box(200, 200, 100, 100)}}, {{1, 0, 0}}, 20, {}));
  EXPECT_EQ(r, Box(220, 155, 50, 40));
}

struct AreaSnapCase {
  const char* name;
  TMagnetRect moving;
  TMagnetRect expected;
};

// Area 0,0 - 1000 x 800; DesktopPower 15.
TEST(MagnetRules, SnapsToTheAreasEdges) {
  const TMagnetRect area = Box(0, 0, 1000, 800);
  // Both ends of the range are open: with an area edge at 0 and power 15, positions -14 to 14 snap
  // and 15 does not. At the bottom the form's own lower edge is compared: a top of 740 gives a
  // bottom of 790, which moves to 800 and takes the top to 750.
  const AreaSnapCase cases[] = {
      {"left at 14 snaps to 0", Box(14, 100, 100, 50), Box(0, 100, 100, 50)},
      {"left at 15 stays", Box(15, 100, 100, 50), Box(15, 100, 100, 50)},
      {"left at -14 snaps to 0", Box(-14, 100, 100, 50), Box(0, 100, 100, 50)},
      {"top at 10 snaps", Box(100, 10, 100, 50), Box(100, 0, 100, 50)},
      {"bottom 10 short snaps", Box(100, 740, 100, 50), Box(100, 750, 100, 50)},
      {"right 10 beyond snaps", Box(910, 100, 100, 50), Box(900, 100, 100, 50)},
      {"corner snaps both ways", Box(5, 745, 100, 50), Box(0, 750, 100, 50)},
      {"middle stays", Box(400, 400, 100, 50), Box(400, 400, 100, 50)},
  };
  for (const AreaSnapCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMagnetRect r = c.moving;
    SnapToArea(r, area, TScreenMagnet());
    EXPECT_EQ(r, c.expected);
  }
}

TEST(MagnetRules, SwitchedOffAreaEdgesDoNotAttract) {
  TScreenMagnet settings;
  settings.Left = false;
  settings.Top = false;
  TMagnetRect r = Box(5, 5, 100, 50);
  SnapToArea(r, Box(0, 0, 1000, 800), settings);
  EXPECT_EQ(r, Box(5, 5, 100, 50));
  // A power of 0 leaves no position strictly between target - 0 and target + 0, so nothing snaps
  // even though Left is on again.
  settings.DesktopPower = 0;
  settings.Left = true;
  SnapToArea(r, Box(0, 0, 1000, 800), settings);
  EXPECT_EQ(r, Box(5, 5, 100, 50));
}

TEST(MagnetRules, AreaWinsOverAnotherFormWhenGlued) {
  // Near another form's top and near the area's left edge at once.
  TSnapInput input;
  input.Area = Box(0, 0, 1000, 800);
  input.Others = {{1, Box(0, 200, 300, 100)}};
  TMagnetRect r = Box(8, 155, 50, 40);
  // Glued stays empty, so the flag matters here only for letting SnapToArea run after a form snap:
  // the bottom goes from 195 to 200, then the left edge from 8 to 0.
  input.Glue = true;
  Snap(r, input);
  EXPECT_EQ(r, Box(0, 160, 50, 40));
  // Without glue, a form snap keeps the area from snapping.
  input.Glue = false;
  r = Box(8, 155, 50, 40);
  Snap(r, input);
  EXPECT_EQ(r, Box(8, 160, 50, 40));
  // OnlyGlue skips all snapping.
  input.OnlyGlue = true;
  r = Box(8, 155, 50, 40);
  Snap(r, input);
  EXPECT_EQ(r, Box(8, 155, 50, 40));
}

TEST(MagnetRules, BuildsTheGlueListFromEdgeLines) {
  // Right is 300 and Bottom 200. Only facing edges count: the overlapping box also ends at 200,
  // but bottom against bottom is not a touch.
  const TMagnetRect self = Box(100, 100, 200, 100);
  struct Case {
    const char* name;
    TMagnetRect other;
    bool glued;
  } cases[] = {
      {"below, touching", Box(120, 200, 50, 50), true},
      {"right, touching", Box(300, 120, 50, 50), true},
      {"above, touching", Box(120, 50, 50, 50), true},
      {"left, touching", Box(50, 120, 50, 50), true},
      {"on the bottom line but far along it", Box(900, 200, 50, 50), true},
      {"one pixel apart", Box(120, 201, 50, 50), false},
      {"overlapping", Box(150, 150, 50, 50), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGlueList list = BuildGlueList(self, {{3, c.other}}, {});
    if (c.glued) {
      ASSERT_EQ(list.size(), 1u);
      // The extra parentheses keep the macro from splitting the braced value at its commas.
      EXPECT_EQ(list[0], (TGluedObject{3, c.other.Left - 100, c.other.Top - 100}));
    } else {
      EXPECT_TRUE(list.empty());
    }
  }
}

TEST(MagnetRules, GlueVetoLeavesAFormBehind) {
  const TMagnetRect self = Box(100, 100, 200, 100);
  TGlueList list = BuildGlueList(self, {{1, Box(300, 100, 50, 50)}, {2, Box(100, 200, 50, 50)}},
                                 [](intptr_t id) { return id != 1; });
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Id, 2);
}

TEST(MagnetRules, GluedFormsMoveByTheSameAmount) {
  TSnapInput input;
  input.Area = Box(0, 0, 2000, 2000);
  input.Glue = true;
  input.Others = {{1, Box(300, 100, 50, 50)}, {2, Box(700, 700, 50, 50)}};
  // The list is built from the rectangle before the move, which gives form 1 the offset (200, 0).
  input.Glued = BuildGlueList(Box(100, 100, 200, 100), input.Others, {});
  ASSERT_EQ(input.Glued.size(), 1u);
  TMagnetRect r = Box(400, 500, 200, 100);
  std::vector<TGluedPlacement> places = Snap(r, input);
  ASSERT_EQ(places.size(), 1u);
  // The moved rectangle is out of reach of form 2 and of the area's edges, so it stays at (400,
  // 500), and the offset leads to (600, 500).
  EXPECT_EQ(places[0], (TGluedPlacement{1, 600, 500}));
  // A glued form that is no longer among the active forms stays where it is.
  input.Others.erase(input.Others.begin());
  EXPECT_TRUE(Snap(r, input).empty());
}

}  // namespace
