// The targets of the profiler's messages: profile headers, the profile of a result, its nodes, and error answers.
#pragma once

#include "telemetry/capture/browser/MapParserTarget.h"
#include "telemetry/capture/browser/MyContext.h"

namespace telemetry {

// The "result" of a message.
class ResultParserTarget final : public MapParserTarget {
public:
    using MapParserTarget::MapParserTarget;
    void startMap() override;
};

// The "profile" of a result; its end asks the browser to remove the profile.
class ProfileResultParserTarget final : public MapParserTarget {
public:
    using MapParserTarget::MapParserTarget;
    void number(std::string_view text) override;
    void startMap() override;
    void endMap() override;
};

// The "head" of a profile and each object of a node's "children".
class ProfileItemParserTarget final : public ArrayTrackingMapParserTarget {
public:
    using ArrayTrackingMapParserTarget::ArrayTrackingMapParserTarget;
    void string(std::string_view text) override;
    void number(std::string_view text) override;
    void startMap() override;
    // A node's "children" array enters the node on the sample stack and leaves it at its end.
    void startArray() override;
    void endArray() override;

private:
    ProfileNode node_;
    bool entered_ = false;  // the node is on the sample stack
};

// The "error" of a message: its "code" and its "message".
class ErrorResultParserTarget final : public MapParserTarget {
public:
    using MapParserTarget::MapParserTarget;
    void number(std::string_view text) override;
    void string(std::string_view text) override;
};

// The "params" of "Profiler.addProfileHeader".
class Profiler_addProfileHeaderParamsParserTarget final : public MapParserTarget {
public:
    using MapParserTarget::MapParserTarget;
    void startMap() override;
};

// The "header" of a new profile; its end requests the profile.
class Profiler_headerParserTarget final : public MapParserTarget {
public:
    using MapParserTarget::MapParserTarget;
    void number(std::string_view text) override;
    void endMap() override;
};

}
