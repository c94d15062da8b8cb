// The log of the texts that windows' paints draw, with their boxes and colours, kept while a test grabs a window so
// that it can read each text against the fill around it.
#pragma once

#include "toolkit/qelui/vellam/Drawing.h"

#include <QRectF>

#include <string>
#include <vector>

class QPainter;

namespace qelui::qt {

struct DrawnText {
    std::string text;           // UTF-8
    QRectF box;                 // the shown part of the text's box, in the pixels of the painted widget's window
    vellam::ColorRGBA colour;   // as drawn, alpha included
};

// Starts a new log: the texts drawn from now on, on the painters of widgets, until the log ends.
void StartTextLog();
// Ends the log; what it holds, in drawing order.
std::vector<DrawnText> EndTextLog();

// Notes a text drawn by the painter in the box (the painter's coordinates) when a log is kept and the painter paints
// a widget: texts of offscreen pictures, blank texts, invisible ones and clipped-away ones are left out.
void LogText(const QPainter& painter, const std::u16string& text, const QRectF& box, const vellam::ColorRGBA& colour);

}
