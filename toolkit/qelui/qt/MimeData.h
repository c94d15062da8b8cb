// Qt's transfer data in the toolkit's terms.
#pragma once

#include "toolkit/qelui/datatransfer/DataTransfer.h"

#include <QMimeData>

namespace qelui::datatransfer {

// Every format of the data; text is also given as "text/plain;charset=utf-8".
DataMap ReadMimeData(const QMimeData* mime);

}
