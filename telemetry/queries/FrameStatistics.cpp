// Building up and finishing a statistics record: reset, value summaries, memory checks, inclusive times.
#include "telemetry/queries/FrameStatistics.h"

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/NameRules.h"
#include "telemetry/queries/QueryTrace.h"
#include "telemetry/queries/StatisticsArithmetic.h"
#include "telemetry/queries/ValueMetrics.h"

#include <optional>
#include <string>

namespace telemetry {

namespace {

// (weighted sum + 0.5) / span; none for an empty span.
std::optional<int64_t> averageOf(const MemoryValueSlot& slot, uint64_t span)
{
    // finaliseValues turns the missing average into 0 and marks the record invalid, so an empty
    // span never becomes a division by zero.
    if (span == 0)
        return std::nullopt;
    return saturatingNonNegative<int64_t>((double(slot.weightedSum) + 0.5) / double(span));
}

}

// The database is borrowed by pointer, not owned, so it must outlive the record. memoryStatistics
// exists from here on; finaliseValues dereferences it.
FrameStatistics::FrameStatistics(TelemetryDataBase& owner, uint64_t start)
    : packages(owner),
      startTime(start),
      memoryStatistics(std::make_unique<MemoryStatistics>(owner, start)),
      database(&owner)
{
}

// Written out because memoryStatistics is a unique_ptr and has no copy of its own. The copy gets
// separate value slots, so it can be ticked and finalised while the source goes on collecting. A
// field added to the class must be listed here too, or copies start with its default.
FrameStatistics::FrameStatistics(const FrameStatistics& other)
    : time(other.time),
      memory(other.memory),
      gpuMemory(other.gpuMemory),
      events(other.events),
      packages(other.packages),
      startTime(other.startTime),
      totalTime(other.totalTime),
      sumTime(other.sumTime),
      totalMemory(other.totalMemory),
      sumMemory(other.sumMemory),
      totalGPUMemory(other.totalGPUMemory),
      averageNum3DDrawCalls(other.averageNum3DDrawCalls),
      peakNum3DDrawCalls(other.peakNum3DDrawCalls),
      averageCPUUsage(other.averageCPUUsage),
      peakCPUUsage(other.peakCPUUsage),
      memoryStatistics(other.memoryStatistics ? std::make_unique<MemoryStatistics>(*other.memoryStatistics)
                                              : nullptr),
      database(other.database),
      otherSumMemory(other.otherSumMemory),
      inclusiveTime(other.inclusiveTime),
      invalidData(other.invalidData)
{
}

// Brings a recycled record to the state of a new one, possibly under another database. Times and
// category values are added to what is already there, so a field left out here would carry one
// query's figures into the next.
void FrameStatistics::reset(TelemetryDataBase& owner, uint64_t start)
{
    time.clear();
    memory.clear();
    gpuMemory.clear();
    events.clear();
    otherSumMemory.clear();
    inclusiveTime.clear();
    packages.reset(owner);
    database = &owner;
    startTime = start;
    totalTime = sumTime = totalGPUMemory = 0;
    totalMemory = sumMemory = 0;
    averageNum3DDrawCalls = peakNum3DDrawCalls = averageCPUUsage = peakCPUUsage = 0;
    invalidData = false;
    if (memoryStatistics)
        memoryStatistics->reset(start, owner);
    else
        memoryStatistics = std::make_unique<MemoryStatistics>(owner, start);
}

// Needs the value clock ticked to the end of the range beforehand, since averages run up to
// lastTickTime. Slot values are added onto the category arrays, so a second call on the same
// record would add them again.
void FrameStatistics::finaliseValues(ValueSummary memorySummary, ValueSummary gpuSummary, NameRules& rules)
{
    MemoryStatistics& values = *memoryStatistics;
    if (!values.noPeakTracking)
        values.categorise(rules);
    // The comparison keeps the unsigned subtraction from wrapping: a start of 1000 and a last tick
    // of 1500 give 500, a last tick of 900 gives 0.
    const uint64_t span = values.lastTickTime > values.startTime ? values.lastTickTime - values.startTime : 0;
    const uint16_t byteArraySlot = values.slotOfName[database->memByteArrayNameId];
    for (uint32_t i = 0; i < values.slots.size(); ++i) {
        std::optional<int64_t> average = averageOf(values.slots[i], span);
        if (!average) {
            // The -1 stands for no category; the line written for a metric does not mention one.
            reportProblem(MemoryProblem::negativeMetric, -1);
            average = 0;
        }
        uint64_t current = values.slots[i].current;
        // This metric may not exceed the byte-array metric: an average of 700 against 500 there
        // becomes 500. The slot check comes first because noSlot is no valid index.
        if (values.slots[i].nameId == database->memByteArrayBrisalNameId && byteArraySlot != MemoryStatistics::noSlot) {
            average = std::min(*average, averageOf(values.slots[byteArraySlot], span).value_or(0));
            current = std::min(current, values.slots[byteArraySlot].current);
        }
        applyValueSlot(i, *average, current, memorySummary, gpuSummary, rules);
    }
    // For peaks the loop has left the memory categories alone and they are filled here; otherwise
    // they were summed from the slots, and parents can be compared with children only now that
    // every slot is in.
    if (memorySummary == ValueSummary::peak)
        takePeakMemory();
    else
        checkMemoryCategories();
}

// `current` is the slot's current value, for ".mem.bytearray.brisal" capped like its average.
void FrameStatistics::applyValueSlot(uint32_t slot, int64_t average, uint64_t current, ValueSummary memorySummary,
                                     ValueSummary gpuSummary, NameRules& rules)
{
    MemoryStatistics& values = *memoryStatistics;
    const MemoryValueSlot value = values.slots[slot];
    // Peaks are left out because slots can peak at different moments, so adding them up could
    // exceed any total ever reached.
    if (memorySummary != ValueSummary::peak)
        applyMemoryValue(slot, uint32_t(memorySummary == ValueSummary::average ? uint64_t(average) : current), rules);
    if (isChosenMetric(database->cpuUsageMetricId, value.nameId)) {
        averageCPUUsage = uint32_t(average);
        peakCPUUsage = uint32_t(value.peak);
    }
    if (isChosenMetric(database->drawCallMetricId, value.nameId)) {
        // Draw calls are averaged per GPU tick, not over time: a weighted sum of 600 over 3 ticks
        // gives about 200. Without ticks the average is 0.
        averageNum3DDrawCalls = values.numGPUTicks > 0
            ? saturatingUnsigned<uint32_t>((double(value.weightedSum) + 0.5) / double(values.numGPUTicks))
            : 0;
        peakNum3DDrawCalls = uint32_t(value.peak);
        // Leaves before the GPU rules, so draw calls never enter a memory category.
        return;
    }
    const uint64_t summary = gpuSummary == ValueSummary::average ? uint64_t(average)
        : gpuSummary == ValueSummary::peak                       ? value.peak
                                                                 : value.current;
    applyGPUValue(value.nameId, summary, rules);
}

void FrameStatistics::applyMemoryValue(uint32_t slot, uint32_t value, NameRules& rules)
{
    if (isChosenMetric(database->memoryTotalMetricId, memoryStatistics->slots[slot].nameId))
        totalMemory = value;
    const MetricRuleResult* rule = rules.memoryRule(memoryStatistics->slots[slot].nameId);
    if (!rule)
        return;
    if (const uint32_t category = categoryIndex(rule->value); category != noCategory)
        addWrapping(memory[category], value);
    // The value moves from the auxiliary category to the main one: with 300, the main gains 300
    // and the auxiliary loses 300. The auxiliary category may be below zero until its own slot is
    // added, so signs are checked only after the loop.
    if (const uint32_t aux = categoryIndex(rule->auxValue); aux != noCategory)
        subtractWrapping(memory[aux], value);
}

// A compressed kind (with an auxiliary category) moves its memory out of the auxiliary category.
void FrameStatistics::applyGPUValue(uint32_t nameId, uint64_t value, NameRules& rules)
{
    const MetricRuleResult* rule = rules.gpuRule(nameId);
    const uint32_t category = rule ? categoryIndex(rule->value) : noCategory;
    if (category == noCategory)
        return;
    gpuMemory[category] += value;
    const uint32_t aux = categoryIndex(rule->auxValue);
    if (aux != noCategory) {
        // Unsigned wrap-around is harmless if the auxiliary category's own value comes later: 0 -
        // 300 + 1000 still ends at 700. The total stays as it is, because memory has only changed
        // category.
        gpuMemory[aux] -= value;
        return;
    }
    totalGPUMemory += value;
    // Only the direct parent receives the value; the chain is not followed further up.
    if (const uint32_t parent = categoryIndex(rule->parentValue); parent != noCategory)
        gpuMemory[parent] += value;
}

void FrameStatistics::takePeakMemory()
{
    MemoryStatistics& values = *memoryStatistics;
    for (uint32_t i = 0; int64_t(i) < values.numMemoryCategories; ++i) {
        memory[i] = values.categoryMaxima[i];
        otherSumMemory[i] = values.categorySumOther[i];
    }
    // Taken from the recorded maximum of the sum, not by adding the category maxima, which may
    // belong to different moments.
    sumMemory = values.maxSum;
    const uint32_t totalId = database->memoryTotalMetricId;
    // An id of 0 means no total metric was chosen; totalMemory then keeps the value it had.
    const uint16_t totalSlot = totalId != 0 ? values.slotOfName[totalId] : MemoryStatistics::noSlot;
    if (totalSlot != MemoryStatistics::noSlot)
        totalMemory = uint32_t(values.slots[totalSlot].peak);
}

// Negative categories become 0 and a parent below its child is raised to it; the sum of the
// top-level categories is then taken again from the corrected values.
void FrameStatistics::checkMemoryCategories()
{
    MetricRuleTable& rules = database->memoryStore;
    const int32_t count = memoryStatistics->numMemoryCategories;
    uint32_t topLevelSum = 0;
    for (int32_t e = 0; e < count; ++e) {
        const int32_t x = memory[uint32_t(e)];
        if (x < 0) {
            reportProblem(MemoryProblem::negativeCategory, e);
            memory[uint32_t(e)] = 0;
        }
        // Rule stores number categories from 1 and the arrays from 0, hence e + 1 here and
        // categoryIndex on the way back.
        const uint32_t parent = categoryIndex(rules.parentValue(e + 1));
        if (parent == noCategory) {
            topLevelSum += uint32_t(x);
        } else if (memory[parent] < x) {
            reportProblem(MemoryProblem::categoryAboveParent, e);
            memory[parent] = x;
        }
    }
    // The first sum may hold values from before a correction. With a top-level category of 100 and
    // a later child of 150, the loop adds 100 and then raises the parent to 150; this pass yields
    // 150.
    if (invalidData) {
        topLevelSum = 0;
        for (int32_t e = 0; e < count; ++e)
            if (categoryIndex(rules.parentValue(e + 1)) == noCategory)
                topLevelSum += uint32_t(memory[uint32_t(e)]);
    }
    sumMemory = topLevelSum;
}

// Sets invalidData and writes the problem's incorrect-data line.
void FrameStatistics::reportProblem(MemoryProblem problem, int32_t category)
{
    // Set before the line is reserved, so the record counts as invalid even when no line is
    // written.
    invalidData = true;
    if (!reserveIncorrectDataLine())
        return;
    const std::string interval = " for frame stats query over time interval [" + std::to_string(startTime) + ","
        + std::to_string(startTime + totalTime) + "]";
    const std::string subject =
        problem == MemoryProblem::negativeMetric ? "Memory metric" : "Memory category " + std::to_string(category);
    const char* finding = problem == MemoryProblem::categoryAboveParent ? " is greated than its parent"
                                                                         : " has a negative value";
    writeQueryTraceLine("Incorrect data: " + subject + interval + finding);
}

void FrameStatistics::finalise(ValueSummary memorySummary, ValueSummary gpuSummary, NameRules& rules)
{
    finaliseValues(memorySummary, gpuSummary, rules);
    makeTimesInclusive();
}

// Must run once per filled record: time is overwritten with the inclusive figures, and a second
// run would add the children again. Exclusive times of 10, 4 and 1 in a chain of parent, child and
// grandchild become 15, 5 and 1.
void FrameStatistics::makeTimesInclusive()
{
    MetricRuleTable& categories = database->categoryStore;
    const uint32_t count = categories.valueCount();
    inclusiveTime.clear();
    sumTime = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t exclusive = time[i];
        inclusiveTime[i] += exclusive;
        // Summed from exclusive times, so nested time counts once: 15 in a chain of 10, 4 and 1.
        sumTime += exclusive;
        // Parent links come from the scripts' tables: a chain ends where it comes back to the category,
        // and after as many steps as there are categories.
        int32_t parent = categories.parentValue(int32_t(i + 1));
        for (uint32_t steps = 0; categoryIndex(parent) != noCategory && categoryIndex(parent) != i && steps < count;
             ++steps) {
            inclusiveTime[categoryIndex(parent)] += exclusive;
            parent = categories.parentValue(parent);
        }
    }
    // Copied back only after the loop, which needs time to stay exclusive throughout.
    for (uint32_t i = 0; i < count; ++i)
        time[i] = inclusiveTime[i];
}

}
