// The aligned edit: maps its alignment setting onto the line edit's horizontal alignment.
// One of the small control variants of the organizer's controls; used as a centred in-place
// editor.
#include "organizer/controls/edit_align.h"

#include "platform/gui/property.h"

namespace {

Qt::Alignment ToQt(TEditAlign::TAlignment alignment) {
  switch (alignment) {
    case TEditAlign::TAlignment::taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case TEditAlign::TAlignment::taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    case TEditAlign::TAlignment::taLeftJustify: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

TEditAlign::TEditAlign(QWidget* parent) : QLineEdit(parent) { setAlignment(ToQt(alignment_)); }

void TEditAlign::SetAlignment(TAlignment value) {
  if (StoreChanged(alignment_, value)) setAlignment(ToQt(value));
}
