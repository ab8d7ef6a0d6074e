// Every header of the controls, and of the widget basics they share, in one translation
// unit: a form that uses several controls includes them all, so no two headers may define
// the same name. The controls take their cursor numbers, colour names, fonts, border style
// and canvas helpers from platform/gui. A new header joins the list.
#include "organizer/controls/alpha_tabs.h"
#include "organizer/controls/calendar_months.h"
#include "organizer/controls/contacts_table.h"
#include "organizer/controls/contacts_table_items.h"
#include "organizer/controls/contacts_table_layout.h"
#include "organizer/controls/ct_buttons_bar.h"
#include "organizer/controls/edit_align.h"
#include "organizer/controls/form_magnet.h"
#include "organizer/controls/kw_calendar.h"
#include "organizer/controls/magnet_rules.h"
#include "organizer/controls/scrollbar_list_view.h"
#include "organizer/controls/tab_draw_lib.h"
#include "organizer/controls/tab_notebook.h"
#include "organizer/controls/tab_notebook_geometry.h"
#include "organizer/controls/tab_notebook_render.h"
#include "organizer/controls/tab_notebook_settings.h"
#include "organizer/controls/tab_resources.h"
#include "organizer/controls/tab_types.h"
#include "organizer/controls/tabs_design.h"
#include "organizer/controls/time_panel.h"
#include "organizer/controls/time_panel_rules.h"
#include "organizer/controls/year_planner.h"
#include "platform/gui/border_style.h"
#include "platform/gui/canvas.h"
#include "platform/gui/colors.h"
#include "platform/gui/cursors.h"
#include "platform/gui/font.h"
#include "platform/gui/hint_timing.h"
#include "platform/gui/property.h"
#include "platform/gui/sound_sink.h"

#include <gtest/gtest.h>

namespace {

TEST(ControlsHeadersTest, OneBorderStyleServesEveryControl) {
  TKWCalendar calendar;
  TKWContactsTable table;
  TTimePanel panel;
  for (const TBorderStyle style : {TBorderStyle::bsNone, TBorderStyle::bsSingle}) {
    calendar.SetBorderStyle(style);
    table.SetBorderStyle(style);
    panel.SetBorderStyle(style);
    EXPECT_EQ(calendar.BorderStyle(), style);
    EXPECT_EQ(table.BorderStyle(), style);
    EXPECT_EQ(panel.BorderStyle(), style);
  }
}

}  // namespace
