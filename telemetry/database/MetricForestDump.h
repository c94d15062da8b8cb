// The text dump of a forest: one entry per node, nested, with its time, kind and duration or value.
#pragma once

#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/GenericMetricForest.h"
#include "telemetry/database/MetricTime.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <algorithm>
#include <iomanip>
#include <ostream>

namespace telemetry {

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::dumpMetricTree(std::ostream& out, const std::string& lineEnd,
                                                         bool showCounts, bool sorted)
{
    out << "----- Metric Tree ------" << lineEnd << topLevel.size() << " top level spans" << lineEnd << lineEnd;
    uint64_t total = 0;
    for (const uint32_t index : topLevel) {
        uint32_t counter = 0;
        dumpNode(out, std::string(), index, counter, lineEnd, showCounts, sorted);
        total += counter;
    }
    out << "\n-----" << total << " total items" << lineEnd << lineEnd;
}

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::dumpNode(std::ostream& out, const std::string& indent, uint32_t index,
                                                   uint32_t& counter, const std::string& lineEnd, bool showCounts,
                                                   bool sorted)
{
    ++counter;
    Node& dumped = node(index);
    const MetricKind kind = kindOf(dumped);
    out << indent << "{n=\"" << nameText(nameIdOf(dumped)) << "\",t=" << getNodeStartTime(index, dumped)
        << ",ty=" << metricKindName(kind);
    if (isSpanKind(kind)) {
        out << ",dur=" << decodeDuration(valueWord(dumped));
        dumpChildren(out, indent, index, dumped, counter, lineEnd, showCounts, sorted);
    } else {
        dumpValue(out, index, dumped);
    }
    out << "}," << lineEnd;
}

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::dumpValue(std::ostream& out, uint32_t index, Node& dumped)
{
    const MetricKind kind = kindOf(dumped);
    if (!isValueKind(kind))
        return;
    const ValueCell cell = valueWord(dumped) == 0 ? ValueCell{} : *getValueSlot(index, dumped);
    out << ",v=";
    switch (kind) {
    case MetricKind::Integer:
        out << cell.read<int32_t>();
        break;
    case MetricKind::Boolean:
        out << (cell.read<uint8_t>() ? 1 : 0);
        break;
    case MetricKind::Double: {
        const std::ios_base::fmtflags flags = out.flags();
        const std::streamsize precision = out.precision();
        out << std::fixed << std::setprecision(6) << cell.read<double>();
        out.flags(flags);
        out.precision(precision);
        break;
    }
    case MetricKind::String:
        out << '"' << nameText(cell.read<uint32_t>()) << '"';
        break;
    case MetricKind::Rectangle: {
        const RectangleRecord& r = getRectangle(cell.read<uint32_t>());
        out << '"' << r.xmin << ',' << r.xmax << ',' << r.ymin << ',' << r.ymax << ',' << nameText(r.nameId) << ','
            << nameText(r.symbolNameId) << ',' << (r.modified ? 1 : 0) << ',' << r.id << '"';
        break;
    }
    case MetricKind::UintArray:
        out << "uintarray";
        break;
    default:
        break;
    }
}

template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::dumpChildren(std::ostream& out, const std::string& indent, uint32_t index,
                                                       const Node& parent, uint32_t& counter,
                                                       const std::string& lineEnd, bool showCounts, bool sorted)
{
    if (getLastChild(index, parent) == 0)
        return;
    std::vector<uint64_t> keys;
    forEachChild(*this, index, [&](uint32_t child) { keys.push_back(uint64_t(nameIdOf(node(child))) << 32 | child); });
    if (sorted)
        std::stable_sort(keys.begin(), keys.end());
    out << ",ch={" << lineEnd;
    const std::string childIndent = indent + "\t";
    for (const uint64_t key : keys)
        dumpNode(out, childIndent, uint32_t(key), counter, lineEnd, showCounts, sorted);
    out << indent << "}";
}

}
