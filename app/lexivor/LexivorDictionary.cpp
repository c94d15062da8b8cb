// Dictionary copies, lookups (falling back to the process default dictionary), text loading, modes and writing.
#include "app/lexivor/LexivorDictionary.h"

#include "app/lexivor/BinaryDictionaryReader.h"
#include "app/lexivor/BinaryDictionaryWriter.h"
#include "app/lexivor/DictionaryReader.h"
#include "app/lexivor/LexivorDictionaryRegistry.h"
#include "app/lexivor/LexivorSettings.h"
#include "app/lexivor/TextDictionaryWriter.h"
#include "app/lexivor/TextEntry.h"
#include "app/lexivor/Unescape.h"

#include "platform/unicode/Utf16.h"

#include <algorithm>
#include <istream>
#include <ostream>

using namespace rostek_private;

namespace {

// Text-mode entries sit in vectors picked by KeyHash, where the back is the newest entry and is
// searched first; in binary mode the same operations go to table_. Load chooses the reader by the
// input's magic, and text lines pass through AddTextEntry into whichever store is active. Find
// asks this dictionary, then the process default one, and Lookup falls back further to the default
// text inside the key text. A bad text line clears valid_ without undoing what was read. Write
// turns either store into one WriteTable through Export before producing bytes.
constexpr size_t kReadStep = size_t(64) << 10;

}

LexivorDictionary::LexivorDictionary() = default;

LexivorDictionary::LexivorDictionary(const LexivorDictionary& other) : valid_(other.valid_), version_(other.version_)
{
    if (other.IsBinaryMode()) {
        table_ = other.table_;
        name_ = other.name_;
    } else {
        // table_ keeps the fresh table made by its member initializer, so a text-mode copy that
        // later switches to binary mode does not fill the source's table.
        chains_ = other.chains_;
    }
}

LexivorDictionary& LexivorDictionary::operator=(const LexivorDictionary& other)
{
    if (this == &other)
        return *this;
    // If copying throws, this dictionary is still unchanged. The old contents move into copy and
    // are released with it. The destructor compares addresses, so destroying copy does not unset
    // this object as the process default.
    LexivorDictionary copy(other);
    std::swap(chains_, copy.chains_);
    std::swap(table_, copy.table_);
    valid_ = copy.valid_;
    version_ = copy.version_;
    std::swap(name_, copy.name_);
    return *this;
}

LexivorDictionary::~LexivorDictionary()
{
    // The registry holds a bare pointer; left in place, it would send the next missed lookup to a
    // destroyed object.
    if (LexivorDictionaryRegistry::Default() == this)
        LexivorDictionaryRegistry::SetDefault(nullptr);
}

void LexivorDictionary::SetProcessDefault() { LexivorDictionaryRegistry::SetDefault(this); }

void LexivorDictionary::LoadFromStream(std::istream& in)
{
    std::vector<uint8_t> bytes;
    // Each pass adds up to 65536 bytes, and a short read ends the loop through the stream's state.
    // Exactly 64 MiB takes 1024 full passes, then one more that reads nothing, so it is accepted;
    // a single byte beyond that makes the size exceed the limit and is refused below.
    for (size_t held = 0; in && held <= kMaxInputBytes; held = bytes.size()) {
        bytes.resize(held + kReadStep);
        in.read(reinterpret_cast<char*>(bytes.data() + held), static_cast<std::streamsize>(kReadStep));
        bytes.resize(held + static_cast<size_t>(in.gcount()));
    }
    if (bytes.size() > kMaxInputBytes) {
        valid_ = false;
        return;
    }
    Load(bytes.data(), bytes.data() + bytes.size(), false);
}

void LexivorDictionary::LoadFromMemory(const uint8_t* bytes, size_t size)
{
    if (size < 2) {
        valid_ = false;
        return;
    }
    Load(bytes, bytes + size, true);
}

void LexivorDictionary::Load(const uint8_t* begin, const uint8_t* end, bool skipMark)
{
    if (BinaryDictionaryReader::HasMagic(begin, end))
        BinaryDictionaryReader(*this).Read(begin, end);
    else
        ReadTextLines(begin, end, skipMark);
}

void LexivorDictionary::ReadTextLines(const uint8_t* begin, const uint8_t* end, bool skipMark)
{
    const std::unique_ptr<DictionaryReader> reader = MakeDictionaryReader(begin, end, skipMark);
    while (const std::u16string* line = reader->NextLine()) {
        // Blank lines are skipped before parsing, so they do not clear the valid flag.
        if (line->empty())
            continue;
        // A line that does not parse only clears the flag; the loop goes on and later good lines
        // are still stored.
        std::optional<TextEntry> entry = ParseEntryLine(*line);
        if (entry)
            AddTextEntry(std::move(entry->key), std::move(entry->value));
        else
            valid_ = false;
    }
}

void LexivorDictionary::AddToTable(std::string_view key, std::u16string_view value)
{
    // An empty key has no place in the binary table; a key or value too long for it makes the content unreadable.
    if (!key.empty() && table_->AddOrReplace(key, value) < 0)
        valid_ = false;
}

void LexivorDictionary::AddTextEntry(std::string key, std::u16string value)
{
    if (IsBinaryMode()) {
        AddToTable(key, value);
        return;
    }
    Chain& chain = chains_[KeyHash(key)];
    // The search runs from the back, so it finds the entry that lookups currently return for this
    // key. Equal keys further forward, which a version 1 bucket can bring, stay hidden behind the
    // new entry.
    const auto same =
        std::find_if(chain.rbegin(), chain.rend(), [&](const DictionaryEntry& entry) { return entry.key == key; });
    // The base of a reverse iterator points one past its element, hence the extra step. In a chain
    // A, B, C with the match at B, same.base() is C and std::next(same).base() is B.
    if (same != chain.rend())
        chain.erase(std::next(same).base());
    chain.push_back(DictionaryEntry{std::move(key), LexivorString(value)});
}

void LexivorDictionary::AddVersion1Entries(uint16_t bucket, std::vector<DictionaryEntry> entries)
{
    // In reverse: the first of the file's entries ends at the chain's head, and wins among equal keys.
    if (!IsBinaryMode()) {
        // File entries e1, e2, e3 added to a chain holding x give x, e3, e2, e1, so a search from
        // the back meets e1 first. The bucket indexes the array directly and must be below
        // kBucketCount.
        chains_[bucket].insert(chains_[bucket].end(), std::make_move_iterator(entries.rbegin()),
                               std::make_move_iterator(entries.rend()));
        return;
    }
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        AddToTable(entry->key, entry->value.View());
}

void LexivorDictionary::SwitchToBinaryMode()
{
    if (IsBinaryMode())
        return;
    version_ = 2;
    for (Chain& chain : chains_) {
        // Walking from the back and skipping keys the table already holds keeps, among equal keys,
        // the one FindInChains would have returned. Without the Find test an older duplicate would
        // overwrite it.
        for (auto entry = chain.rbegin(); entry != chain.rend(); ++entry)
            if (table_->Find(entry->key) < 0)
                AddToTable(entry->key, entry->value.View());
        // Swapping with an empty vector gives the chain's memory back, which clear() need not do.
        Chain().swap(chain);
    }
}

const DictionaryEntry* LexivorDictionary::FindInChains(std::string_view key) const
{
    const Chain& chain = chains_[KeyHash(key)];
    for (auto entry = chain.rbegin(); entry != chain.rend(); ++entry)
        if (entry->key.size() == key.size() && entry->key == key)
            return &*entry;
    return nullptr;
}

// Looks in this dictionary alone, so it can be false for a key that Find still resolves through
// the process default dictionary.
bool LexivorDictionary::Contains(std::string_view keyText) const
{
    const std::optional<std::string_view> key = KeyOfText(keyText);
    if (!key)
        return false;
    return IsBinaryMode() ? table_->Find(*key) >= 0 : FindInChains(*key) != nullptr;
}

std::optional<LexivorString> LexivorDictionary::FindHere(std::string_view key) const
{
    if (!IsBinaryMode()) {
        const DictionaryEntry* entry = FindInChains(key);
        return entry ? std::optional(entry->value) : std::nullopt;
    }
    const int64_t index = table_->Find(key);
    return index >= 0 ? std::optional(LexivorString(table_->Value(static_cast<uint32_t>(index)))) : std::nullopt;
}

std::optional<LexivorString> LexivorDictionary::Find(std::string_view key) const
{
    std::optional<LexivorString> found = FindHere(key);
    const LexivorDictionary* fallback = LexivorDictionaryRegistry::Default();
    // The fallback is asked through FindHere, not Find, so the search goes one level deep and
    // cannot loop. The test against this avoids searching the default dictionary twice.
    if (!found && fallback && fallback != this)
        found = fallback->FindHere(key);
    return found;
}

bool LexivorDictionary::FindValue(std::string_view key, std::u16string& value) const
{
    const std::optional<LexivorString> found = Find(key);
    // On a miss the caller's string keeps its earlier contents.
    if (found)
        value.assign(found->View());
    return found.has_value();
}

LexivorString LexivorDictionary::Lookup(std::string_view keyText, const int* codePage) const
{
    const std::optional<std::string_view> key = KeyOfText(keyText);
    if (keyText.empty() || !key)
        return {};
    if (std::optional<LexivorString> found = Find(*key))
        return *found;
    const std::optional<std::string_view> defaultText = DefaultTextOfKeyText(keyText);
    if (!defaultText || defaultText->empty())
        return {};
    // A selector passed by the caller wins even when it points to 0; that leads to the UTF-8
    // branch below and not to the default selector.
    const int* const selector = codePage ? codePage : LexivorSettings::DefaultCodePage();
    // Conversion comes before unescaping because UnescapeText works on UTF-16 units. FromCodePage
    // can raise LexivorError when the bytes are no text of the code page.
    if (selector && *selector != 0)
        return LexivorString(UnescapeText(LexivorString::FromCodePage(*defaultText, selector).View()));
    return LexivorString(UnescapeText(platform::utf8OrBytesToUtf16(*defaultText)));
}

uint32_t LexivorDictionary::Count() const
{
    if (IsBinaryMode())
        return table_->LiveCount();
    size_t count = 0;
    // Equal keys within a chain count separately, including those that lookups never reach.
    for (const Chain& chain : chains_)
        count += chain.size();
    return static_cast<uint32_t>(count);
}

void LexivorDictionary::ForEachEntry(
    const std::function<void(std::string_view key, std::u16string_view value)>& visit) const
{
    if (IsBinaryMode()) {
        table_->ForEachLive([&](std::string_view key, const std::u16string& value) { visit(key, value); });
        return;
    }
    // Newest entries come first within a bucket. The callback must not add entries to this
    // dictionary, since growing a chain would invalidate the iterators used here.
    for (const Chain& chain : chains_)
        for (auto entry = chain.rbegin(); entry != chain.rend(); ++entry)
            visit(entry->key, entry->value.View());
}

int64_t LexivorDictionary::AddOrReplace(std::string_view keyText, std::u16string_view value)
{
    const std::optional<std::string_view> key = KeyOfText(keyText);
    return IsBinaryMode() && key ? table_->AddOrReplace(*key, value) : -1;
}

int64_t LexivorDictionary::Delete(std::string_view keyText)
{
    const std::optional<std::string_view> key = KeyOfText(keyText);
    // The key is resolved to an index first; text mode and an unusable key text take the same -1
    // path as an absent key.
    const int64_t index = IsBinaryMode() && key ? table_->Find(*key) : -1;
    return index < 0 ? -1 : table_->Delete(static_cast<uint32_t>(index));
}

WriteTable LexivorDictionary::Export() const
{
    WriteTable table;
    table.name = name_;
    if (IsBinaryMode()) {
        table_->Export(table);
        return table;
    }
    for (uint32_t bucket = 0; bucket < kBucketCount; ++bucket) {
        std::vector<uint32_t> list;
        const Chain& chain = chains_[bucket];
        // Entries go out from head to tail, the file order AddVersion1Entries expects, so reading
        // them back rebuilds the same chain. With 7 entries already exported, a chain A, B appends
        // B as 7 and A as 8, and the bucket's list is 7, 8.
        for (auto entry = chain.rbegin(); entry != chain.rend(); ++entry) {
            list.push_back(static_cast<uint32_t>(table.entries.size()));
            WriteEntry written;
            written.key = entry->key;
            written.value = entry->value.View();
            table.entries.push_back(std::move(written));
        }
        if (!list.empty())
            table.buckets.emplace_back(static_cast<uint16_t>(bucket), std::move(list));
    }
    return table;
}

bool LexivorDictionary::Write(std::ostream& out, const WriteOptions& options) const
{
    // The whole output is built in memory first, so an entry the form cannot hold is noticed
    // before the stream is touched.
    const WriteTable table = Export();
    std::string bytes;
    const bool written = options.mode == WriteMode::Text
                             ? WriteTextDictionary(table, bytes)
                             : WriteBinaryDictionary(table,
                                                     {options.mode == WriteMode::Binary, options.bigEndian,
                                                      IsBinaryMode() ? options.base : 0},
                                                     bytes);
    if (!written)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings out errors of buffered data, and a failed write before it also makes the
    // result false.
    return static_cast<bool>(out.flush());
}
