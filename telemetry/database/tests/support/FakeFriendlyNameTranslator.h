// A friendly-name translator for tests: answers from a table, counting what it was asked.
#pragma once

#include "telemetry/queries/IFriendlyNameTranslator.h"

#include <map>
#include <optional>
#include <string>

namespace telemetry::testing {

// Answers come from tables the test fills: translate() looks a name up and keeps a copy of its
// entry, and the name getters answer from that copy until the next translate(). Value metric names
// come from a separate table by node index and do not depend on translate(). The returned pointers
// refer into the kept copy, so they must not be used after another translate().
class FakeFriendlyNameTranslator final : public IFriendlyNameTranslator {
public:
    struct Translation {
        std::string displayName;
        std::string package;
        std::string className;
        std::string functionName;
        std::optional<std::string> topLevelPackage;
        std::optional<std::string> parentPackage;
    };

    void translate(const char* name, bool isScriptFunction) override
    {
        ++translateCount;
        lastWasScriptFunction = isScriptFunction;
        const auto found = translations.find(name);
        // An unknown name clears the entry kept before, so the getters do not go on answering for
        // the previous name.
        current_ = found == translations.end() ? std::nullopt : std::optional<Translation>(found->second);
    }

    std::string qualifiedName() override
    {
        // An unknown name and an entry with three empty parts look the same here. Otherwise empty
        // parts keep their commas: a function name f alone gives ",,f".
        if (!current_ || (current_->package.empty() && current_->className.empty() && current_->functionName.empty()))
            return "??";
        return current_->package + "," + current_->className + "," + current_->functionName;
    }

    const char* topLevelPackage() override { return current_ ? text(current_->topLevelPackage) : nullptr; }
    const char* parentPackage() override { return current_ ? text(current_->parentPackage) : nullptr; }
    const char* displayName() override { return current_ ? current_->displayName.c_str() : nullptr; }

    std::uint32_t valueMetricName(std::uint32_t nodeIndex, MetricForest&) override
    {
        const auto found = valueMetricNames.find(nodeIndex);
        return found == valueMetricNames.end() ? 0 : found->second;
    }

    std::map<std::string, Translation> translations;
    std::map<std::uint32_t, std::uint32_t> valueMetricNames;
    int translateCount = 0;
    bool lastWasScriptFunction = false;

private:
    // An unset package gives null, while one set to an empty text gives an empty string.
    static const char* text(const std::optional<std::string>& value) { return value ? value->c_str() : nullptr; }

    std::optional<Translation> current_;
};

}
