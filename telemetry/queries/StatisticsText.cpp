// The text dumps of the statistics records, as the capture functions write them.
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/FrameStatistics.h"

#include <algorithm>
#include <vector>

namespace telemetry {

namespace {

// Writes the frame, package and memory records as nested text in braces.
// FrameStatistics::writeText leads and calls the package and memory dumps in the middle of its own
// output, so their deeper tabs and missing final newline fit that place. Names are looked up in
// the database's string pool, which must be reachable through each record. Lists come in two
// styles: this one puts commas only between values.
template <typename Element>
void writeSeparated(std::ostream& out, const GrowableArray<Element>& values)
{
    const char* separator = "";
    for (const Element value : values) {
        out << separator << value;
        separator = ",";
    }
}

// Puts a comma after each value, the last one included: {1, 2} is written as "1,2," and an empty
// list as nothing.
template <typename Element>
void writeTerminated(std::ostream& out, const GrowableArray<Element>& values)
{
    for (const Element value : values)
        out << value << ',';
}

}

void FrameStatistics::writeText(std::ostream& out, bool withMemoryStatistics) const
{
    const StringPool& strings = database->strings;
    out << "{\n\ttime={";
    writeSeparated(out, time);
    out << "},\n\tmemory={";
    writeSeparated(out, memory);
    out << "},\n\tgpuMemory={";
    writeSeparated(out, gpuMemory);
    out << "},\n\tevents={\n";
    for (const FrameEvent& event : events)
        out << "\t\t{" << event.category << ",\"" << strings.getStringOrEmpty(event.nameId) << "\","
            << event.count << ",\"" << strings.getStringOrEmpty(event.stringValueId) << "\"},\n";
    out << "\t},\n\tpackages=";
    packages.writeText(out);
    // Figures are written as the record holds them: a totalMemory of 3 appears as 3 here, but as
    // 3072 bytes in the script table.
    out << ",\n\tstartTime=" << startTime << ",\n\ttotalTime=" << totalTime << ",\n\tsumTime=" << sumTime
        << ",\n\ttotalMemory=" << totalMemory << ",\n\tsumMemory=" << sumMemory
        << ",\n\ttotalGPUMemory=" << totalGPUMemory << ",\n\taverageNum3DDrawCalls=" << averageNum3DDrawCalls
        << ",\n\tpeakNum3DDrawCalls=" << peakNum3DDrawCalls << ",\n\taverageCPUUsage=" << averageCPUUsage
        << ",\n\tpeakCPUUsage=" << peakCPUUsage << ",\n\tmemoryStatistics=";
    // The key is written in either case; nil stands both for a record without memory statistics
    // and for a caller that did not want them.
    if (memoryStatistics && withMemoryStatistics)
        memoryStatistics->writeText(out);
    else
        out << "nil";
    // Written as 1 or 0 whatever the stream's bool format is.
    out << ",\n\tinvalidData=" << (invalidData ? 1 : 0) << ",\n\totherSumMemory={";
    writeTerminated(out, otherSumMemory);
    out << "},\n}";
}

void PackageStatistics::writeText(std::ostream& out) const
{
    out << "{\n\t\tpackages={";
    // Starts at 0, unlike the script table, so the first entry is part of the dump. Package names
    // are written without quotes, unlike event names.
    for (uint32_t i = 0; i < packages.size(); ++i) {
        const PackageEntry& entry = packages.begin()[i];
        out << "\n\t\t\t{" << database->strings.getStringOrEmpty(database->getPackage(i)) << ',' << entry.count
            << ',' << entry.total << "},";
    }
    out << "\n\t\t},\n\t\tmedianIndex=" << medianIndex << ",\n\t\tmedianInterval=" << medianInterval
        << ",\n\t\tnextMedianTimeStamp=" << nextMedianTimeStamp << ",\n\t}";
}

// Slots by metric name; the list of temporary maxima has no closing brace of its own.
void MemoryStatistics::writeText(std::ostream& out) const
{
    const StringPool& strings = database->strings;
    // Sorting pointers leaves the record's own slots in place, as a const method must, and copies
    // no slot.
    std::vector<const MemoryValueSlot*> sorted;
    for (const MemoryValueSlot& slot : slots)
        sorted.push_back(&slot);
    std::sort(sorted.begin(), sorted.end(), [&](const MemoryValueSlot* a, const MemoryValueSlot* b) {
        // The string_view on the left makes this a comparison of the text; two plain char pointers
        // would be compared by address. The order is by character code, so "B" comes before "a".
        return std::string_view(strings.getStringOrEmpty(a->nameId)) < strings.getStringOrEmpty(b->nameId);
    });
    out << "{\n\t\tmemoryValues={";
    // After the name come the weighted sum, the current value and the peak, without labels, so the
    // order matters to a reader of the dump.
    for (const MemoryValueSlot* slot : sorted)
        out << "\n\t\t\t{\"" << strings.getStringOrEmpty(slot->nameId) << "\"," << slot->weightedSum << ','
            << slot->current << ',' << slot->peak << "},";
    out << "\n\t\t},\n\t\tnumMemoryCategories=" << numMemoryCategories << ",\n\t\tnumGPUCategories="
        << numGPUCategories << ",\n\t\tstartTime=" << startTime << ",\n\t\tlastTickTime=" << lastTickTime
        << ",\n\t\tcategoryMaxima={";
    writeTerminated(out, categoryMaxima);
    out << "},\n\t\ttempCategoryMaxima={";
    writeTerminated(out, tempCategoryMaxima);
    out << ",\n\t\tcategorySumOther={";
    writeTerminated(out, categorySumOther);
    out << "},\n\t\ttempCategorySumOther={";
    writeTerminated(out, tempCategorySumOther);
    // The two memory names at the end are fixed text, not taken from the record.
    out << "},\n\t\tmaxSum=" << maxSum << ",\n\t\tnumGPUTicks=" << numGPUTicks
        << ",\n\t\tbrisalByteArrayMemoryName=\".mem.bytearray.brisal\",\n\t\tbyteArrayMemoryName=\".mem.bytearray\",\n\t}";
}

}
