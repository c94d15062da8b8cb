// Dictionary keys: the key of a text ("$$$" path "=" default text) and the hash that picks its bucket.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rostek_private {

constexpr uint32_t kBucketCount = 1021;

// Samples the key at a stride of a fifth of its length; 0 to 1020.
uint32_t KeyHash(std::string_view key);

// After a leading "$$$" (a text beginning with "$" otherwise has no key), up to the first "=".
std::optional<std::string_view> KeyOfText(std::string_view text);

// What follows the first "="; nothing when there is no "=".
std::optional<std::string_view> DefaultTextOfKeyText(std::string_view text);

}
