// Access to the display names that the script side computes for function names and value metrics.
#pragma once

#include <cstdint>
#include <string>

namespace telemetry {

class MetricForest;

class IFriendlyNameTranslator {
public:
    virtual ~IFriendlyNameTranslator() = default;

    // Translates one function name; the accessors below then answer for it until the next call.
    virtual void translate(const char* name, bool isScriptFunction) = 0;
    // Package, class and function joined by ","; "??" when all three are missing.
    virtual std::string qualifiedName() = 0;
    // Each null when the last translation gave none.
    virtual const char* topLevelPackage() = 0;
    virtual const char* parentPackage() = 0;
    virtual const char* displayName() = 0;
    // The interned display text of a value metric node; 0 when there is none.
    virtual std::uint32_t valueMetricName(std::uint32_t nodeIndex, MetricForest& forest) = 0;
};

}
