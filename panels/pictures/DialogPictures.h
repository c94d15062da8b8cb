// The dialogs' pictures: the Preferences' beta-features page's flask.
#pragma once

#include "panels/pictures/ThreeDPictures.h"

bool drawDialogPictures(const std::string& folder, const SavePicture& save);
