// The state shared by the browser message targets of one parser, and what they write into the run.
#pragma once

#include "telemetry/capture/browser/JsonKeys.h"
#include "telemetry/capture/browser/JsonParserContext.h"
#include "telemetry/capture/browser/MapParserTarget.h"
#include "telemetry/capture/browser/RecentTexts.h"
#include "telemetry/capture/browser/TimelineRecord.h"
#include "telemetry/capture/browser/TraceEventParserTargets.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace telemetry {

class IRunProvider;
class WebkitClientHandler;

// One node of a CPU profile, as far as its fields have been read.
struct ProfileNode {
    uint32_t functionName = 0;
    uint32_t url = 0;
    double selfTime = 0;  // milliseconds
    int32_t lineNumber = -1;
};

class MyContext final : public JsonParserContext {
public:
    // Samples one profile may add; a profile claiming more self time adds no more.
    static constexpr uint64_t maxSamplesPerProfile = 3600000;

    // A browser run's parser writes into the run's `database`; a trace file's parser has none and
    // interns its keys in the provider's pool. Requests go through `handler` when given.
    MyContext(TelemetryDataBase* database, IRunProvider* provider, WebkitClientHandler* handler);
    ~MyContext() override;

    void setSamplingEnabled(bool enabled) override { samplingEnabled_ = enabled; }
    bool hasRealFrames() const override { return realFramesSeen_; }
    void closeSyntheticFrame() override;
    bool isReady() const override { return timeBaseSet_; }
    void restart() override;

    uint32_t intern(std::string_view text) { return recentTexts_.intern(strings_, text); }
    // The id intern would give a recent text, else 0.
    uint32_t recentText(std::string_view text) const { return recentTexts_.find(text); }
    // The id a map key is compared by: a browser run's parser interns every key in the run's pool; a
    // trace file's parser only looks its keys up among the known ones, 0 for any other.
    uint32_t keyId(std::string_view key) { return database_ ? intern(key) : keys_.find(key); }
    // A key no target reads: only a browser run's pool takes it in.
    void skipKey(std::string_view key)
    {
        if (database_)
            intern(key);
    }
    UnreadObjectTarget& unreadObject() { return unreadObject_; }
    // The one target of every trace event object of this parser.
    TraceEventParserTarget& traceEvent() { return traceEvent_; }
    std::string_view text(uint32_t id) const;
    const JsonKeys& keys() const { return keys_; }
    IRunProvider* runProvider() const { return provider_; }
    void send(const std::string& text);

    // The id of the request that starts the page's timeline: without it the capture gets no data.
    static constexpr int32_t timelineStartRequestId = 33;

    // Protocol adaptation: an "error" object, its "code", and the "id" of its message.
    void beginError();
    void setErrorCode(int32_t code) { errorCode_ = code; }
    // Kept for the user to read: a long one is cut.
    void setErrorMessage(std::string_view text);
    void messageId(int32_t id);
    // The end of a message with that "id" (0: none): an error answering the timeline's start refuses the capture.
    void endMessage(int32_t id);

    // CPU profiles.
    void setProfileUid(int32_t uid) { profileUid_ = uid; }
    void setIdleTime(double milliseconds) { idleTime_ = milliseconds; }
    void requestProfile();
    void beginProfileHead();
    void endProfile();
    // At the start of a node's children; true when the node entered the sample stack.
    bool enterProfileNode(const ProfileNode& node);
    void leaveProfileNode();

    // Timeline records: created while a "Timeline.eventRecorded" message is read, written at its end.
    TimelineRecord& createRecord();
    void endTimelineEvent();

private:
    class SampleStack;

    std::string profileNodeName(const ProfileNode& node) const;
    void writeRecord(const TimelineRecord& record);
    void writeHeapSize(const TimelineRecord& record);
    uint32_t timelineMetricName(const TimelineRecord& record);
    void restartSampler();

    TelemetryDataBase* database_;  // null for a trace file's parser
    IRunProvider* provider_;
    WebkitClientHandler* handler_;
    StringPool& strings_;
    RecentTexts recentTexts_;  // of strings_
    JsonKeys keys_;
    UnreadObjectTarget unreadObject_{*this};
    TraceEventParserTarget traceEvent_{*this};
    uint32_t movieNameId_ = 0;         // ".qvx.name" in the run's pool
    uint32_t movieDisplayNameId_ = 0;  // ".qvx.displayname"

    std::vector<uint32_t> sampleStack_;  // outermost first
    uint64_t profileSamples_ = 0;
    std::vector<std::unique_ptr<TimelineRecord>> records_;
    // Metric names by record type, for every type but "EventDispatch".
    std::unordered_map<uint32_t, uint32_t> metricNames_;

    double programTime_ = 0;
    double idleTime_ = 0;
    int32_t profileUid_ = 0;
    std::atomic<bool> samplingEnabled_{false};  // set by the scripts on the main thread
    int32_t lastHeapSizeKb_ = TimelineRecord::absentInt;
    bool realFramesSeen_ = false;
    int32_t errorCode_ = 0;
    bool errorSeen_ = false;
    bool messageHasError_ = false;  // the message being read holds an "error"
    std::string errorMessage_;
    bool useGetCPUProfile_ = true;
    bool timeBaseSet_ = false;
    double timeBase_ = 0;  // milliseconds
};

}
