// The value clock of a statistics record: slots per value metric, ticks and the memory categories.
#include "telemetry/queries/MemoryStatistics.h"

#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/NameRules.h"
#include "telemetry/queries/StatisticsArithmetic.h"

#include <algorithm>

namespace telemetry {

MemoryStatistics::MemoryStatistics(TelemetryDataBase& owner, uint64_t start)
    : database(&owner),
      numMemoryCategories(int32_t(owner.memoryStore.valueCount())),
      numGPUCategories(owner.gpuStore.valueCount()),
      startTime(start),
      lastTickTime(start)
{
}

void MemoryStatistics::reset(uint64_t start, TelemetryDataBase& owner)
{
    database = &owner;
    startTime = lastTickTime = start;
    maxSum = 0;
    numGPUTicks = 0;
    // Peak tracking is on again after a reset; a caller that wants it off has to call
    // setNoPeakTracking once more.
    noPeakTracking = false;
    for (GrowableArray<int32_t>* categories :
         {&categoryMaxima, &tempCategoryMaxima, &categorySumOther, &tempCategorySumOther})
        categories->clear();
    slots.clear();
    slotOfName.clear();
    numMemoryCategories = int32_t(owner.memoryStore.valueCount());
    numGPUCategories = owner.gpuStore.valueCount();
}

uint16_t MemoryStatistics::slotFor(uint32_t nameId)
{
    // An entry equal to noSlot means the name has no slot yet. Numbers 0 to 0xFFFE are handed out;
    // after that a new name gets noSlot, and setValue drops its values while known names keep
    // working.
    uint16_t& slot = slotOfName[nameId];
    if (slot != noSlot || slots.size() >= noSlot)
        return slot;
    // The number is taken before the write below, which is what makes the array longer.
    slot = uint16_t(slots.size());
    slots[slot] = {nameId, 0, 0, 0};
    return slot;
}

void MemoryStatistics::setValue(uint32_t nameId, uint64_t value)
{
    const uint16_t slot = slotFor(nameId);
    if (slot == noSlot)
        return;
    MemoryValueSlot& kept = slots[slot];
    kept.current = value;
    kept.peak = std::max(kept.peak, value);
}

// A tick earlier than the last one weighs nothing and leaves the clock where it is.
void MemoryStatistics::tick(uint64_t time, bool present, NameRules& rules)
{
    const uint64_t elapsed = time > lastTickTime ? time - lastTickTime : 0;
    const uint32_t drawCalls = database->drawCallMetricId;
    for (MemoryValueSlot& slot : slots) {
        if (slot.nameId != drawCalls) {
            // The value held since the last tick gets the elapsed time, so a tick has to come
            // before setValue changes it. A value of 100 with ticks at 1000 and 1500 adds 50000.
            slot.weightedSum += elapsed * slot.current;
        } else if (present) {
            // Draw calls are summed per present mark whatever the elapsed time. numGPUTicks grows
            // with the sum, so dividing by it gives the mean per mark.
            slot.weightedSum += slot.current;
            ++numGPUTicks;
        }
    }
    lastTickTime = std::max(lastTickTime, time);
    // Only the category maxima are skipped; setValue still keeps the peak of each slot.
    if (!noPeakTracking)
        categorise(rules);
}

// The low 32 bits of the slot's current value; ".mem.bytearray.brisal" never above ".mem.bytearray".
uint32_t MemoryStatistics::categoryValue(uint32_t slot)
{
    uint64_t value = slots[slot].current;
    if (slots[slot].nameId == database->memByteArrayBrisalNameId) {
        // slotFor makes the slot if the name has none. Its value is then 0, and so is the result.
        const uint16_t byteArray = slotFor(database->memByteArrayNameId);
        if (byteArray != noSlot)
            value = std::min(value, slots[byteArray].current);
    }
    return uint32_t(value);
}

void MemoryStatistics::categorise(NameRules& rules)
{
    MetricRuleTable& store = database->memoryStore;
    uint32_t total = 0;
    // Walked by index with the size read each round, because categoryValue can add a slot, which
    // may move the array.
    for (uint32_t i = 0; i < slots.size(); ++i) {
        const MetricRuleResult* found = rules.memoryRule(slots[i].nameId);
        if (!found)
            continue;
        const MetricRuleResult rule = *found;
        const uint32_t d = categoryValue(i);
        const uint32_t value = categoryIndex(rule.value);
        const uint32_t parent = categoryIndex(rule.parentValue);
        const uint32_t aux = categoryIndex(rule.auxValue);
        if (value != noCategory) {
            addWrapping(tempCategoryMaxima[value], d);
            addWrapping(tempCategorySumOther[value], d);
            // A category with a parent is taken out of the parent's remainder and not added to the
            // total, where the parent's own value already stands. With a parent at 100 and a child
            // at 40, the parent's maximum sees 100, its remainder 60, and the total 100.
            if (parent == noCategory)
                total += d;
            else
                subtractWrapping(tempCategorySumOther[parent], d);
        }
        if (aux == noCategory)
            continue;
        // Without a parent category the amount is taken out of the auxiliary category. If the rule
        // also has a value category, the total gained d above and loses it here, so it ends
        // unchanged.
        if (parent == noCategory) {
            subtractWrapping(tempCategoryMaxima[aux], d);
            subtractWrapping(tempCategorySumOther[aux], d);
            total -= d;
        } else {
            addWrapping(tempCategoryMaxima[aux], d);
            addWrapping(tempCategorySumOther[aux], d);
            // The auxiliary category gains the amount, but the total does so only if that category
            // is itself at the top; otherwise its parent would count it twice.
            if (categoryIndex(store.parentValue(rule.auxValue)) == noCategory)
                total += d;
        }
    }
    for (uint32_t i = 0; int64_t(i) < numMemoryCategories; ++i) {
        foldCategory(categoryMaxima, tempCategoryMaxima, i);
        foldCategory(categorySumOther, tempCategorySumOther, i);
    }
    // The largest total seen at one moment, which can be less than the sum of the category maxima,
    // as those may come from different ticks.
    maxSum = std::max(maxSum, total);
}

// kept = the larger, as unsigned numbers, of kept and the temporary value clamped at 0.
void MemoryStatistics::foldCategory(GrowableArray<int32_t>& kept, GrowableArray<int32_t>& temporary,
                                    uint32_t category)
{
    // Children larger than their parent leave a negative remainder, say 30 - 50 = -20. Unclamped,
    // it would compare as a huge unsigned number and stay as the maximum.
    const uint32_t seen = uint32_t(std::max(temporary[category], 0));
    kept[category] = int32_t(std::max(uint32_t(kept[category]), seen));
    // The next categorise() adds onto this entry and needs it to start from 0.
    temporary[category] = 0;
}

}
