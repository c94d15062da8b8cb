// The session strip's picture: the welcome sheet's mark.
#pragma once

#include "panels/pictures/ThreeDPictures.h"

bool drawStripPictures(const std::string& folder, const SavePicture& save);
