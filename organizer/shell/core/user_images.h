// imagesUser: the small pictures an item can carry (its IconIndex), offered by the item
// dialogs' icon pickers after "None" and shown beside the items in the area lists.
#pragma once

#include <string>
#include <vector>

#include "organizer/shell/core/image_list.h"

// The pictures, 16 x 16.
const TImageList& ImagesUser();
// The name of each picture, for the pickers, in the same order.
const std::vector<std::string>& ImagesUserNames();
