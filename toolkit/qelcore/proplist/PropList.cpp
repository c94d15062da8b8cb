// Property lists as a sorted map of typed values.
#include "toolkit/qelcore/proplist/PropList.h"

namespace qelcore::proplist {

// Keeps each key's value as a variant in a sorted map and owns sub-lists through unique_ptr, so
// the lists form a tree. Getters go through Find, which must match both key and type, while
// setters replace whatever the key held. Copying and comparing recurse into the sub-lists.
PropList::PropList() = default;
PropList::~PropList() = default;

PropList::PropList(const PropList& other) { *this = other; }

PropList& PropList::operator=(const PropList& other)
{
    if (this == &other)
        return *this;
    // Built apart and moved in at the end. An exception leaves this list as it was, and other may
    // be a sub-list of this one, which clearing first would destroy.
    std::map<std::string, Value> copy;
    for (const auto& entry : other.values_) {
        const std::string& key = entry.first;  // a variable, not a binding: lambdas capture it in C++17
        const Value& value = entry.second;
        // A unique_ptr cannot be copied, so the sub-list is cloned. The pointer is not null,
        // because NewSubList and this copy store only freshly made lists.
        if (const SubList* sub = std::get_if<SubList>(&value))
            copy.emplace(key, std::make_unique<PropList>(**sub));
        else
            std::visit([&copy, &key](const auto& plain) {
                // visit compiles the lambda for each alternative, SubList included. Without this
                // test the copy of a unique_ptr would not compile.
                if constexpr (!std::is_same_v<std::decay_t<decltype(plain)>, SubList>)
                    copy.emplace(key, plain);
            }, value);
    }
    values_ = std::move(copy);
    return *this;
}

template <typename T>
const T* PropList::Find(const std::string& key) const
{
    const auto found = values_.find(key);
    // A value of another type gives null just as a missing key does.
    return found == values_.end() ? nullptr : std::get_if<T>(&found->second);
}

template <typename T>
bool PropList::CopyOut(const std::string& key, T& value) const
{
    const T* found = Find<T>(key);
    if (found)
        value = *found;
    return found != nullptr;
}

bool PropList::GetStringValue(const std::string& key, std::u16string& value) const { return CopyOut(key, value); }

// The variant takes on the assigned type, so a key that held a number now holds a string.
void PropList::SetStringValue(const std::string& key, const std::u16string& value) { values_[key] = value; }

bool PropList::GetFloatValue(const std::string& key, float& value) const { return CopyOut(key, value); }

void PropList::SetFloatValue(const std::string& key, float value) { values_[key] = value; }

bool PropList::GetBooleanValue(const std::string& key, bool& value) const { return CopyOut(key, value); }

void PropList::SetBooleanValue(const std::string& key, bool value) { values_[key] = value; }

bool PropList::GetStringListValue(const std::string& key, StringList& value) const { return CopyOut(key, value); }

void PropList::SetStringListValue(const std::string& key, const StringList& value) { values_[key] = value; }

// Hands out a changeable list even from a const one, since const does not reach through the
// unique_ptr.
PropList* PropList::GetSubList(const std::string& key) const
{
    const auto* found = Find<SubList>(key);
    return found ? found->get() : nullptr;
}

PropList* PropList::NewSubList(const std::string& key)
{
    if (PropList* existing = GetSubList(key))
        return existing;
    auto made = std::make_unique<PropList>();
    PropList* list = made.get();
    // Moving the unique_ptr does not move the list it owns, so the raw pointer taken above stays
    // valid.
    values_[key] = std::move(made);
    return list;
}

bool PropList::RemoveValue(const std::string& key) { return values_.erase(key) != 0; }

void PropList::Clear() { values_.clear(); }

PropList::ValueType PropList::GetValueType(const std::string& key) const
{
    const auto found = values_.find(key);
    if (found == values_.end())
        return ValueType::None;
    // None is 0 and the others follow the variant's order: index 0, a string, gives String (1),
    // and index 4 gives SubList (5). A change to the alternatives of Value must be made in
    // ValueType too.
    return static_cast<ValueType>(found->second.index() + 1);
}

std::vector<std::string> PropList::GetKeys() const
{
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& entry : values_)
        keys.push_back(entry.first);
    return keys;
}

bool PropList::operator==(const PropList& other) const
{
    if (values_.size() != other.values_.size())
        return false;
    // Both maps are sorted and equally long, so walking in step compares matching keys, and b
    // cannot run out before a.
    for (auto a = values_.begin(), b = other.values_.begin(); a != values_.end(); ++a, ++b) {
        if (a->first != b->first || a->second.index() != b->second.index())
            return false;
        const SubList* subA = std::get_if<SubList>(&a->second);
        // Sub-lists are compared by content, since comparing the variants would compare pointers,
        // which differ between copies. The index check above lets std::get succeed. A NaN number
        // makes a list unequal to its own copy.
        if (subA ? **subA != *std::get<SubList>(b->second) : a->second != b->second)
            return false;
    }
    return true;
}

}
