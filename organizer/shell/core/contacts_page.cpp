// The one contacts page record.
#include "organizer/shell/core/contacts_page.h"

TContactsPage ContactsPage;
