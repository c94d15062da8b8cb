// The session strip's pictures: the welcome sheet's mark and the option button of the summary sections.
#pragma once

#include "panels/pictures/ThreeDPictures.h"

bool drawStripPictures(const std::string& folder, const SavePicture& save, const SaveButtons& buttons);
