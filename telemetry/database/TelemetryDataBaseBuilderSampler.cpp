// The builder's sampler input: sampling state, samples in their three forms, method names and stacks.
#include "telemetry/database/TelemetryDataBaseBuilder.h"

#include "telemetry/capture/MetricsLoggerBase.h"
#include "telemetry/database/NoltUintArray.h"
#include "telemetry/database/NumberConversions.h"
#include "telemetry/database/SampleRecording.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryExceptions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace telemetry {

namespace {

constexpr uint32_t low29Bits = 0x1FFFFFFF;

// The value of a digit of base 16 or 10; -1 for any other character.
int32_t digitValue(char c, bool hexadecimal)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hexadecimal && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hexadecimal && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Every character is a digit; one that is not hexadecimal counts as 0.
uint32_t readHexToken(std::string_view token)
{
    if (token.size() == 11 && token.substr(0, 2) == "0x")
        token = token.substr(2, 8);
    uint32_t value = 0;
    for (char c : token)
        value = value * 16 + uint32_t(std::max(0, digitValue(c, true)));
    return value;
}

// A method-name key; 0 when it holds a character that is not a digit of its base.
uint32_t readMethodKey(std::string_view key, bool hexadecimal)
{
    if (key.substr(0, 2) == "0x")
        key.remove_prefix(2);
    const uint32_t base = hexadecimal ? 16 : 10;
    uint32_t value = 0;
    for (char c : key) {
        const int32_t digit = digitValue(c, hexadecimal);
        if (digit < 0)
            return 0;
        value = value * base + uint32_t(digit);
    }
    return value;
}

void checkTickCount(uint64_t ticks)
{
    if (ticks > maxTicksPerSample)
        throw UnparsableTelemetryData("a sample of " + std::to_string(ticks) + " ticks exceeds the limit of "
                                      + std::to_string(maxTicksPerSample));
}

}

// Sampler values are state, not recorded metrics; true when the name was one of them.
bool TelemetryDataBaseBuilder::updateSamplerState(uint32_t name, int32_t value)
{
    if (name == names.nextSampleTime) {
        sampler.nextSampleTime = uint32_t(value) & low29Bits;
    } else if (name == names.nextSampleTicks) {
        sampler.tickCount = uint32_t(value);
        sampler.tickTimeCount = 0;
    } else if (name == names.nextSampleTickTime) {
        addTickTime(uint32_t(value) & low29Bits);
    } else if (name == names.medianInterval) {
        database.addMedianInterval(streamTime, uint32_t(value));
        sampler.medianInterval = uint32_t(value);
    } else if (name == names.averageInterval || name == names.maxInterval) {
        database.addIntervalStat(streamTime, uint32_t(value), name == names.averageInterval);
    } else if (name == names.callDepth) {
        if (!pendingSpans.empty() && value >= 2)
            pendingSpans.back().callDepth = value - 2;
    } else {
        return false;
    }
    return true;
}

// A sampler message claims its samples before placing them, so that a stream cannot build many
// more samples than it has bytes.
void TelemetryDataBaseBuilder::claimSamples(uint64_t count)
{
    const uint64_t allowed = sampleAllowance + receivedBytes;
    if (count > allowed - std::min(allowed, claimedSamples))
        throw UnparsableTelemetryData("a sampler message of " + std::to_string(count)
                                      + " ticks would give the stream more samples than the "
                                      + std::to_string(allowed) + " its " + std::to_string(receivedBytes)
                                      + " bytes allow");
    claimedSamples += count;
}

void TelemetryDataBaseBuilder::addTickTime(uint64_t time)
{
    if (sampler.tickTimeCount < maxTickTimes)
        sampler.tickTimes[sampler.tickTimeCount++] = time;
}

// The tick count's samples of one stack: spaced by the median interval up to the next sample time,
// or at the tick times received, the last one repeated for the remaining ticks.
void TelemetryDataBaseBuilder::addSamplesFromStack(const uint32_t* stack, uint32_t length)
{
    const uint32_t ticks = sampler.tickCount;
    checkTickCount(ticks);
    claimSamples(ticks);
    NoltUintArray array(stack, length);
    uint32_t shared = 0;
    for (uint32_t i = 0; i < ticks; ++i) {
        const uint64_t time = sampler.tickTimeCount == 0
            ? saturatingSubtract(sampler.nextSampleTime, uint64_t(ticks - 1 - i) * sampler.medianInterval)
            : sampler.tickTimes[std::min(i, sampler.tickTimeCount - 1)];
        addSampleAt(time, array, shared);
    }
}

// Up to 1000 comma-separated hexadecimal method ids; an empty piece after the last comma is none.
void TelemetryDataBaseBuilder::addSamplesFromHexText(uint32_t stringId)
{
    hexSampleStacks = true;
    std::string_view text = nameText(stringId);
    std::array<uint32_t, 1000> stack;
    uint32_t length = 0;
    while (!text.empty() && length < stack.size()) {
        const size_t comma = text.find(',');
        stack[length++] = readHexToken(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    addSamplesFromStack(stack.data(), length);
}

// Ticks without a time of their own go before the first tick time, spaced by at most the median
// interval; a record without tick times puts its last tick at the record's time.
void TelemetryDataBaseBuilder::addSamplerSample(uint32_t name, const SampleData& sample)
{
    if (metricsLogger)
        metricsLogger->logSample(nameText(name), streamTime, sample);
    if (name != names.samplerSample)
        return;
    const uint32_t ticks = sample.tickCount;
    const uint32_t timed = sample.tickTimes ? sample.tickTimeCount : 0;
    checkTickCount(std::max(ticks, timed));
    claimSamples(std::max(ticks, timed));
    const auto tickTime = [&](uint32_t i) { return saturatingUnsigned<uint64_t>(sample.tickTimes[i]); };
    NoltUintArray stack(sample.callStack, sample.callStackLength);
    uint32_t shared = 0;
    const uint64_t first = timed ? tickTime(0) : sample.time;
    const uint32_t untimed = timed ? (ticks > timed ? ticks - timed : 0) : (ticks ? ticks - 1 : 0);
    if (untimed > 0) {
        const uint64_t last = database.lastSampleTime;
        uint64_t step = sampler.medianInterval;
        if (first >= last)
            step = std::min<uint64_t>(step, (first - last) / (uint64_t(untimed) + 1));
        const uint64_t earliest = saturatingSubtract(first, untimed * step);
        for (uint32_t k = 0; k < untimed; ++k)
            addSampleAt(earliest + k * step, stack, shared);
    }
    if (timed == 0 && ticks > 0)
        addSampleAt(first, stack, shared);
    for (uint32_t i = 0; i < timed; ++i)
        addSampleAt(tickTime(i), stack, shared);
}

// Only the first placement compares and stores the stack, so many ticks of a deep stack cost little.
void TelemetryDataBaseBuilder::addSampleAt(uint64_t time, NoltUintArray& stack, uint32_t& sharedStackIndex)
{
    Sample* added = sharedStackIndex ? addSampleSharingStack(database, time, sharedStackIndex)
                                     : database.addSample(time, stack);
    if (!added)
        return;
    sharedStackIndex = added->stackIndex;
    pendingSamples.push_back(added);
    if (database.firstUnresolvedSample == 0)
        database.firstUnresolvedSample = database.samples.size() - 1;
}

// Zero-terminated names back to back; they take the method ids 1, 2, 3 ... in arrival order.
void TelemetryDataBaseBuilder::addMethodNameList(const char* bytes, uint32_t length)
{
    const char* end = bytes + length;
    uint32_t count = 0;
    for (const char* name = bytes; name < end; ++count) {
        if (count == maxMethodNamesPerList)
            throw UnparsableTelemetryData("a method-name list holds more than "
                + std::to_string(maxMethodNamesPerList) + " names");
        const char* zero = static_cast<const char*>(std::memchr(name, '\0', size_t(end - name)));
        const char* stop = zero ? zero : end;
        const uint32_t id = internString(database.strings, std::string_view(name, size_t(stop - name)));
        {
            std::unique_lock lock(database.friendlyNameLock);
            database.pendingFriendlyNames.push_back(id);
        }
        methodNameMap[nextMethodId++] = id;
        name = stop + 1;
    }
}

// "key=name," entries; a piece without a key of its own continues the previous name, comma included.
void TelemetryDataBaseBuilder::addMethodNameText(uint32_t stringId)
{
    const std::string_view text = nameText(stringId);
    const size_t lastComma = text.rfind(',');
    if (lastComma == std::string_view::npos)
        return;
    std::string_view rest = text.substr(0, lastComma + 1);
    uint32_t key = 0;
    std::string name;
    const auto commit = [&] {
        if (key != 0)
            methodNameMap[key] = internString(database.strings, name);
    };
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        rest.remove_prefix(comma + 1);
        const size_t equals = piece.find('=');
        const uint32_t pieceKey =
            equals == std::string_view::npos ? 0 : readMethodKey(piece.substr(0, equals), hexSampleStacks);
        if (pieceKey == 0) {
            if (key != 0) {
                name += ',';
                name += piece;
            }
            continue;
        }
        commit();
        key = pieceKey;
        name.assign(piece.substr(equals + 1));
    }
    commit();
}

uint32_t TelemetryDataBaseBuilder::resolveMethod(uint32_t methodId) const
{
    const auto found = methodNameMap.find(methodId);
    return found == methodNameMap.end() ? 0 : found->second;
}

void TelemetryDataBaseBuilder::resolveSampleStacks()
{
    const uint32_t count = database.samples.size();
    database.firstUnresolvedSample = 0;
    if (count != resolvedSampleCount)
        resolveNewSampleStacks(count);
}

// Method ids of the new samples' stacks become function name ids; a sample shares a stack only
// with the sample before it. A new sample that shares a stack resolved at an earlier flush got it
// because its method ids equal those name ids as numbers: it gets a resolved copy of its own.
void TelemetryDataBaseBuilder::resolveNewSampleStacks(uint32_t count)
{
    if (database.runKind.isBrowserRun || database.runKind.isTraceRun) {
        resolvedSampleCount = count;
        return;
    }
    SegmentedArray<uint32_t, 16>& stacks = database.stacks;
    const uint32_t resolvedEarlier = lastResolvedStack;
    uint32_t previous = 0, copiedFrom = 0, copy = 0;
    for (uint32_t i = resolvedSampleCount; i < count; ++i) {
        uint32_t& stackIndex = database.samples.at(i).stackIndex;
        if (stackIndex <= resolvedEarlier) {
            if (stackIndex != copiedFrom) {
                const uint32_t length = stacks.at(stackIndex);
                copiedFrom = stackIndex;
                copy = stacks.reserve(length + 1);
                std::copy_n(&stacks.at(copiedFrom), length + 1, &stacks.at(copy));
            }
            stackIndex = copy;
        }
        if (stackIndex == previous)
            continue;
        const uint32_t length = stacks.at(stackIndex);
        for (uint32_t k = 1; k <= length; ++k) {
            uint32_t& entry = stacks.at(stackIndex + k);
            entry = resolveMethod(entry);
        }
        previous = stackIndex;
        lastResolvedStack = std::max(lastResolvedStack, stackIndex);
    }
    resolvedSampleCount = count;
}

}
