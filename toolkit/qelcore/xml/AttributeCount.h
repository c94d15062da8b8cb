// The attributes of each start tag counted in one pass over a document's bytes, before any parser sees it, so that
// an element holding more than the limit is refused without the parser's cost for each one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qelcore::xml {

// The line of the first start tag holding more than `limit` attributes; nothing when none does. The count stops at
// a document type declaration, which the reader refuses anyway. UTF-16 documents are counted in UTF-8.
std::optional<int64_t> FirstCrowdedElement(std::string_view bytes, int32_t limit);

}
