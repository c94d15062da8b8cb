// The CSV export of an aggregated tree's first level below each top-level span, with display names.
#include "telemetry/database/AggregateMetricForest.h"

#include "telemetry/capture/Folders.h"
#include "telemetry/capture/TimeStampedName.h"
#include "telemetry/queries/IFriendlyNameTranslator.h"

#include <filesystem>
#include <fstream>

namespace telemetry {

namespace {

// Quoted, with inner quotes doubled, when the text holds the separator, a quote or a line break.
void writeCsvField(std::ostream& out, std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out << text;
        return;
    }
    out << '"';
    for (const char c : text) {
        if (c == '"')
            out << '"';
        out << c;
    }
    out << '"';
}

}

void AggregateMetricForest::exportCSV(std::string_view name, IFriendlyNameTranslator& translator)
{
    const std::filesystem::path folder = getUserDirectory() / "PeliscaDocuments";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / makeTimeStampedName(name, ".csv"), std::ios::binary | std::ios::trunc);
    if (!out)
        return;
    for (const uint32_t top : topLevel) {
        if (!isSpanKind(kindOf(node(top))))
            continue;
        forEachChild(*this, top, [&](uint32_t child) {
            const AggregateMetric& row = node(child);
            if (!isSpanKind(kindOf(row)))
                return;
            const char* text = nameText(nameIdOf(row));
            translator.translate(text, row.isZQFunction);
            const char* display = translator.displayName();
            writeCsvField(out, display ? display : text);
            out << ',' << row.ownTime << ',' << row.cumulativeTime << '\n';
        });
    }
}

}
