// Hierarchical property lists: strings, single-precision numbers, booleans, string lists and sub-lists by key.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace qelcore::proplist {

class PropList {
public:
    using StringList = std::vector<std::u16string>;
    enum class ValueType { None, String, Float, Boolean, StringList, SubList };

    PropList();
    ~PropList();
    // Copies are deep.
    PropList(const PropList& other);
    PropList& operator=(const PropList& other);

    // A getter answers false and leaves its output alone when the key holds no value of its type.
    bool GetStringValue(const std::string& key, std::u16string& value) const;
    void SetStringValue(const std::string& key, const std::u16string& value);
    bool GetFloatValue(const std::string& key, float& value) const;
    void SetFloatValue(const std::string& key, float value);
    bool GetBooleanValue(const std::string& key, bool& value) const;
    void SetBooleanValue(const std::string& key, bool value);
    bool GetStringListValue(const std::string& key, StringList& value) const;
    void SetStringListValue(const std::string& key, const StringList& value);
    // The sub-list under the key, or null. It lives until its key is set, removed or cleared, or the list goes.
    PropList* GetSubList(const std::string& key) const;
    // The sub-list under the key, made (in place of any other value) when there is none.
    PropList* NewSubList(const std::string& key);

    // Whether a value was removed.
    bool RemoveValue(const std::string& key);
    void Clear();

    ValueType GetValueType(const std::string& key) const;
    // Keys in their sorted order.
    std::vector<std::string> GetKeys() const;
    bool IsEmpty() const { return values_.empty(); }
    bool operator==(const PropList& other) const;
    bool operator!=(const PropList& other) const { return !(*this == other); }

private:
    using SubList = std::unique_ptr<PropList>;
    using Value = std::variant<std::u16string, float, bool, StringList, SubList>;
    template <typename T>
    const T* Find(const std::string& key) const;
    template <typename T>
    bool CopyOut(const std::string& key, T& value) const;

    std::map<std::string, Value> values_;
};

}
