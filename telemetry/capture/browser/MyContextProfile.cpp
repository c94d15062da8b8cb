// CPU profiles of the browser: the requests for them and their nodes turned into sampled stacks.
#include "telemetry/capture/browser/MyContext.h"

#include <cmath>

namespace telemetry {

// The sample stack as the database reads it: element 0 is the innermost frame.
class MyContext::SampleStack final : public TelemetryDataBase::UintArray {
public:
    // Keeps a reference, not a copy: the vector must outlive this object.
    explicit SampleStack(const std::vector<uint32_t>& ids) : ids_(ids) {}
    uint32_t element(uint32_t index) override
    {
        // Reverses the order: for ids 10, 20, 30, index 0 gives 30 and index 2 gives 10. An index
        // past the end gives 0.
        return index < ids_.size() ? ids_[ids_.size() - 1 - index] : 0;
    }
    uint32_t length() override { return static_cast<uint32_t>(ids_.size()); }

private:
    const std::vector<uint32_t>& ids_;
};

// The two requests carry ids on either side of 9999, by which messageId tells which of them the
// browser refused.
void MyContext::requestProfile()
{
    const std::string uid = std::to_string(profileUid_);
    if (useGetCPUProfile_)
        send("{\"method\":\"Profiler.getCPUProfile\",\"params\":{\"uid\":" + uid + "},\"id\":12345}");
    else
        send("{\"method\":\"Profiler.getProfile\",\"params\":{\"type\":\"CPU\",\"uid\":" + uid + "},\"id\":7345}");
}

void MyContext::beginProfileHead()
{
    programTime_ = 0;
    profileSamples_ = 0;
}

void MyContext::endProfile()
{
    send("{\"method\":\"Profiler.removeProfile\",\"id\":2346,\"params\":{\"uid\":" + std::to_string(profileUid_)
         + ", \"type\":\"CPU\"}}");
}

std::string MyContext::profileNodeName(const ProfileNode& node) const
{
    const std::string_view function = text(node.functionName);
    const std::size_t dot = function.rfind('.');
    std::string name = "JS*,";
    name += text(node.url);
    name += ',';
    name += std::to_string(node.lineNumber);
    name += ',';
    if (dot != std::string_view::npos) {
        name += function.substr(0, dot);
        name += ',';
        name += function.substr(dot + 1);
    } else {
        name += ',';
        name += function;
    }
    return name;
}

// Only a true result may be paired with leaveProfileNode; after false nothing was pushed, and
// popping would remove a parent's frame.
bool MyContext::enterProfileNode(const ProfileNode& node)
{
    if (node.functionName == keys_.program) {
        programTime_ = node.selfTime;
        return false;
    }
    if (!database_)
        return false;
    sampleStack_.push_back(intern(profileNodeName(node)));
    // Each whole millisecond of self time becomes one sample, so 2.7 gives 2. Negative values and
    // NaN fail the comparison and give 0.
    const double wholeMilliseconds = node.selfTime >= 1 ? std::floor(node.selfTime) : 0;
    const uint64_t budget = maxSamplesPerProfile - profileSamples_;
    // Compared as doubles before the cast, because converting a value too large for the integer
    // type is undefined. As the count never exceeds the budget, the subtraction above cannot wrap
    // in later nodes.
    const uint64_t count = wholeMilliseconds >= double(budget) ? budget : static_cast<uint64_t>(wholeMilliseconds);
    profileSamples_ += count;
    SampleStack stack(sampleStack_);
    // All samples of the node are added at the run's current last time.
    for (uint64_t i = 0; i < count; ++i)
        database_->addSample(database_->forest.lastTime, stack);
    return true;
}

void MyContext::leaveProfileNode()
{
    if (!sampleStack_.empty())
        sampleStack_.pop_back();
}

}
