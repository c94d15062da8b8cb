// The 3D panels' pictures, drawn through the generator's writers of single pictures and of button states.
#pragma once

#include <QColor>
#include <QPainter>

#include <functional>
#include <string>

using SavePicture = std::function<bool(const std::string& folder, const std::string& name, int width, int height,
                                       const std::function<void(QPainter&)>& draw)>;
using SaveButtons = std::function<bool(const std::string& folder, const std::string& name, int size,
                                       const std::function<void(QPainter&, const QColor&)>& draw)>;

bool drawThreeDPictures(const std::string& folder, const SavePicture& save, const SaveButtons& buttons);
