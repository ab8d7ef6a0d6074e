// The one anniversary page record.
#include "organizer/shell/core/anniversary_page.h"

TAnniversaryPage AnniversaryPage;
