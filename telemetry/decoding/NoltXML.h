// NoltXML.h: an XML text value; the legacy-document flag selects marker 7 over marker 11.
#pragma once

#include "telemetry/decoding/RCObj.h"

#include <string>

namespace NativeNolt {

class NoltXML final : public RCObj {
public:
    NoltXML(std::string text, bool legacyDocument) : text_(std::move(text)), legacyDocument_(legacyDocument) {}
    const std::string& text() const { return text_; }
    bool isLegacyDocument() const { return legacyDocument_; }

private:
    std::string text_;
    bool legacyDocument_;
};

}
