/*
 * Follows one button through three states of the task filter table: no row, a filtered row of
 * another user, and a filtered row of the current user. Only the last may switch the picture,
 * which shows that the filter is looked up per user.
 */
#include "organizer/shell/core/filter_glyph.h"

#include <QToolButton>
#include <gtest/gtest.h>

#include "organizer/shell/core/data_module_test_support.h"
#include "organizer/shell/core/image_list.h"

namespace {

TEST(FilterGlyphTest, ButtonShowsWhetherTheUsersFilterIsOn) {
  shell_test::TOrganizerDatabase db(7);
  QToolButton button;
  const auto shown = [&] { return button.property("ImageIndex").toInt(); };
  SetFilterButtonGlyph(button, db.module.tblTaskFilter);
  EXPECT_EQ(TImageIndex::FilterInactive, shown());
  // The database runs as user 7, so this row of user 8 must leave the button inactive.
  shell_test::AddRow(db.module.tblTaskFilter, {{"ResourceID", Variant(8)}, {"Filtered", Variant(true)}});
  SetFilterButtonGlyph(button, db.module.tblTaskFilter);
  EXPECT_EQ(TImageIndex::FilterInactive, shown());
  shell_test::AddRow(db.module.tblTaskFilter, {{"ResourceID", Variant(7)}, {"Filtered", Variant(true)}});
  SetFilterButtonGlyph(button, db.module.tblTaskFilter);
  EXPECT_EQ(TImageIndex::FilterActive, shown());
  // The property alone wouldn't prove what is drawn, so the icon's pixels are compared with the
  // list's picture at that picture's own size.
  EXPECT_EQ(ImageList1().Pixmap(TImageIndex::FilterActive).toImage(),
            button.icon().pixmap(ImageList1().Pixmap(TImageIndex::FilterActive).size()).toImage());
}

}  // namespace
