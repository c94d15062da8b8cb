// The text dump of a forest: one entry per node, nested, with its time, kind and duration or value.
#pragma once

#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/GenericMetricForest.h"
#include "telemetry/database/MetricTime.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

namespace telemetry {

// Writes a header, then the subtree of each top-level node, then the number of nodes written. For
// each node, dumpFields opens the entry and adds its name, time, kind and duration or value, and
// dumpNode closes it, at once for a leaf or after the children for a span that has some. Child
// lists come from dumpOrder, one per open level, and the shared counter runs through all the
// subtrees.
template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::dumpMetricTree(std::ostream& out, const std::string& lineEnd,
                                                         bool showCounts, bool sorted)
{
    out << "----- Metric Tree ------" << lineEnd << topLevel.size() << " top level spans" << lineEnd << lineEnd;
    uint32_t total = 0;
    for (const uint32_t top : topLevel)
        dumpNode(out, std::string(), top, total, lineEnd, showCounts, sorted);
    out << "\n-----" << total << " total items" << lineEnd << lineEnd;
}

// One entry per node of the subtree, its children nested inside it; the walk keeps its own stack of
// levels, so the deepest nesting costs no native stack.
template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::dumpNode(std::ostream& out, const std::string& baseIndent, uint32_t root,
                                                   uint32_t& counter, const std::string& lineEnd, bool showCounts,
                                                   bool sorted)
{
    // One open span: its children in output order and the position of the next one to write.
    struct Level {
        std::vector<uint32_t> children;
        size_t next;
    };
    std::vector<Level> levels;
    std::string indent = baseIndent;
    const auto enter = [&](uint32_t index) {
        ++counter;
        out << indent;
        dumpFields(out, index, showCounts, sorted);
        const Node& entered = node(index);
        if (isSpanKind(kindOf(entered)) && hasChildren(index, entered)) {
            out << ",ch={" << lineEnd;
            levels.push_back({dumpOrder(index, sorted), 0});
            indent += '\t';
            return;
        }
        out << "}," << lineEnd;
    };
    enter(root);
    while (!levels.empty()) {
        // Fetched anew on each pass, because enter may push a level and move the vector's
        // contents, which leaves this reference dangling.
        Level& level = levels.back();
        if (level.next < level.children.size()) {
            enter(level.children[level.next++]);
            continue;
        }
        levels.pop_back();
        // The indent shrinks first so that the closing braces line up with the span's own entry;
        // they end both the child list and the entry.
        indent.pop_back();
        out << indent << "}}," << lineEnd;
    }
}

// Packs the name id above the node index, so one integer sort orders by name id, then by index;
// name 3 and child 7 give 3 * 2^32 + 7. The order follows the ids, not the alphabet. Unsorted
// output keeps the order in which forEachChild visits the children.
template <typename Node, unsigned PageBits>
std::vector<uint32_t> GenericMetricForest<Node, PageBits>::dumpOrder(uint32_t index, bool sorted)
{
    std::vector<uint64_t> keys;
    forEachChild(*this, index, [&](uint32_t child) { keys.push_back(uint64_t(nameIdOf(node(child))) << 32 | child); });
    if (sorted)
        std::stable_sort(keys.begin(), keys.end());
    std::vector<uint32_t> children;
    children.reserve(keys.size());
    for (const uint64_t key : keys)
        children.push_back(uint32_t(key));
    return children;
}

// Leaves the entry's brace open for dumpNode to close, since a child list may still follow.
template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::dumpFields(std::ostream& out, uint32_t index, bool, bool)
{
    Node& dumped = node(index);
    const MetricKind kind = kindOf(dumped);
    out << "{n=\"" << nameText(nameIdOf(dumped)) << "\",t=" << getNodeStartTime(index, dumped)
        << ",ty=" << metricKindName(kind);
    if (isSpanKind(kind))
        out << ",dur=" << decodeDuration(valueWord(dumped));
    else
        dumpValue(out, index, dumped);
}

// Writes nothing for kinds that carry no value, so such an entry ends after its kind.
template <typename Node, unsigned PageBits>
void GenericMetricForest<Node, PageBits>::dumpValue(std::ostream& out, uint32_t, Node& dumped)
{
    const MetricKind kind = kindOf(dumped);
    if (!isValueKind(kind))
        return;
    const ValueCell cell = valueOf(dumped);
    out << ",v=";
    switch (kind) {
    case MetricKind::Integer:
        out << cell.read<int32_t>();
        break;
    case MetricKind::Boolean:
        out << (cell.read<uint8_t>() ? 1 : 0);
        break;
    case MetricKind::Double: {
        // The stream belongs to the caller, so its format is put back after the six-decimal
        // output; otherwise later numbers would print as fixed too.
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
        // The cell holds only an index into the database's rectangles; both x bounds are written
        // before the y bounds.
        const RectangleRecord& r = getRectangle(cell.read<uint32_t>());
        out << '"' << r.xmin << ',' << r.xmax << ',' << r.ymin << ',' << r.ymax << ',' << nameText(r.nameId) << ','
            << nameText(r.symbolNameId) << ',' << (r.modified ? 1 : 0) << ',' << r.id << '"';
        break;
    }
    case MetricKind::UintArray:
        // Only this word is written, not the array's contents.
        out << "uintarray";
        break;
    default:
        break;
    }
}

}
