// The frame timeline's pictures: the selection handle and the event tracks' icons.
#pragma once

#include <QPainter>

#include <functional>
#include <string>

namespace pictures {

using Draw = std::function<void(QPainter&)>;
using Save = std::function<bool(const std::string& name, int width, int height, const Draw& draw)>;

// Draws each picture through save; whether all were written.
bool drawTimelinePictures(const Save& save);

}
