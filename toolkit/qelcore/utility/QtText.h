// Text between the toolkit's UTF-16 strings and Qt's.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace qelcore::utility {

QString ToQString(std::u16string_view text);
std::u16string FromQString(const QString& text);

}
