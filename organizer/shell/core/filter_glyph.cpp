// Filter button pictures.
#include "organizer/shell/core/filter_glyph.h"

#include <QAbstractButton>

#include "organizer/shell/core/db_stuff.h"
#include "organizer/shell/core/image_list.h"

void SetFilterButtonGlyph(QAbstractButton& button, TDataSet& filter_table) {
  const int image =
      IsFilterActive(filter_table) ? TImageIndex::FilterActive : TImageIndex::FilterInactive;
  button.setIcon(ImageList1().Icon(image));
  // An icon can't be turned back into its list index, so the number is kept on the button, where
  // the test reads it.
  button.setProperty("ImageIndex", image);
}
