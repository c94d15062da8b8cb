// What the writers take from a dictionary: its entries in index order and its bucket lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rostek_private {

struct WriteEntry {
    std::string_view key;
    std::u16string value;
    // An entry of a segment without keys has a value only.
    bool keyed = true;
    // Deleted entries keep their place in the binary form.
    bool live = true;
    std::optional<std::u16string> secondary;
};

struct WriteTable {
    std::vector<WriteEntry> entries;
    // The non-empty bucket lists in bucket order, each with entry indices.
    std::vector<std::pair<uint16_t, std::vector<uint32_t>>> buckets;
    std::string_view name;
};

}
