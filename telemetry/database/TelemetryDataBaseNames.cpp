// The database's name caches: packages, friendly names, ordinary names and 3D command texts.
#include "telemetry/database/TelemetryDataBase.h"

#include "quelt3d/commands/Command3D.h"
#include "telemetry/queries/IFriendlyNameTranslator.h"

#include <sstream>

namespace telemetry {

namespace {

// Computes display names, packages, ordinary-name flags and 3D command texts on first request and
// keeps them for later ones. friendlyName tries its cache, then translateFriendlyName fills the
// name entry and package tables under friendlyNameLock and packs three results into one 64-bit
// word. New texts are interned under readerInternLock_, which is taken while friendlyNameLock or
// commandTextLock_ is already held; taking them in the opposite order could deadlock.
constexpr uint32_t maxPackages = 0x10000;  // package indices are 16-bit

// isOrdinaryName treats 0 as a miss, so both real answers need other values.
constexpr uint8_t notCached = 0;
constexpr uint8_t cachedOrdinary = 1;
constexpr uint8_t cachedNotOrdinary = 2;

// Reading past the end yields a zero element, which packageIndex passes on as index 0, meaning no
// package.
template <typename Element>
Element readOrZero(const GrowableArray<Element>& array, uint32_t i)
{
    return i < array.size() ? array.begin()[i] : Element{};
}

}

uint32_t TelemetryDataBase::getPackage(uint32_t i) const
{
    std::shared_lock<std::shared_mutex> lock(friendlyNameLock);
    // Just the low 16 bits select the package, so 0x10002 reads entry 2.
    const uint32_t index = i & 0xFFFF;
    return index < packages.size() ? packages[index] : 0;
}

uint32_t TelemetryDataBase::getParentPackage(uint32_t i) const
{
    std::shared_lock<std::shared_mutex> lock(friendlyNameLock);
    const uint32_t index = i & 0xFFFF;
    return index < packages.size() && index < parentPackages.size() ? parentPackages[index] : 0;
}

uint32_t TelemetryDataBase::getFriendlyNameId(uint32_t functionNameId, bool isScriptFunction,
                                              IFriendlyNameTranslator* translator)
{
    // The cast keeps the low 32 bits, the display name's string id.
    return uint32_t(friendlyName(functionNameId, isScriptFunction, translator));
}

uint32_t TelemetryDataBase::getFriendlyPackageIndex(uint32_t functionNameId, bool isScriptFunction,
                                                    IFriendlyNameTranslator* translator)
{
    // The shift drops the display name id and the mask removes the parent's index, which sits in
    // the top 16 bits.
    return uint32_t(friendlyName(functionNameId, isScriptFunction, translator) >> 32) & 0xFFFF;
}

uint32_t TelemetryDataBase::getFriendlyParentPackageIndex(uint32_t functionNameId, bool isScriptFunction,
                                                          IFriendlyNameTranslator* translator)
{
    return uint32_t(friendlyName(functionNameId, isScriptFunction, translator) >> 48);
}

// Called with friendlyNameLock held.
uint32_t TelemetryDataBase::packageIndex(uint32_t packageNameId) const
{
    return packageNameId == 0 ? 0 : readOrZero(packageIndexByName, packageNameId);
}

uint64_t TelemetryDataBase::friendlyName(uint32_t functionNameId, bool isScriptFunction,
                                         IFriendlyNameTranslator* translator)
{
    // 0 means nothing is cached yet. Without a translator that 0 is the answer, and a later call
    // with one can still fill the entry.
    const uint64_t cached = friendlyNameCache.get(functionNameId);
    if (cached != 0 || !translator)
        return cached;
    return translateFriendlyName(functionNameId, isScriptFunction, *translator);
}

// A missing display name is stored as the empty text, so that the name is translated only once.
uint64_t TelemetryDataBase::translateFriendlyName(uint32_t functionNameId, bool isScriptFunction,
                                                  IFriendlyNameTranslator& translator)
{
    const char* name = readerString(functionNameId);
    // Nothing is cached for id 0 or an id without a string, so a later call tries again.
    if (functionNameId == 0 || !name)
        return 0;
    // Translation runs before friendlyNameLock is taken, so readers of the package tables do not
    // wait for it.
    translator.translate(name, isScriptFunction);
    const char* display = translator.displayName();
    const char* package = translator.topLevelPackage();
    const char* parent = translator.parentPackage();

    std::unique_lock<std::shared_mutex> lock(friendlyNameLock);
    FriendlyNameEntry& entry = friendlyNames[functionNameId];
    // Another thread may have filled the entry while this one translated; its ids are then kept
    // and this translation is dropped.
    if (entry.displayNameId == 0) {
        const uint32_t parentId = parent ? internFromReader(parent) : 0;
        const uint32_t packageId = package ? internFromReader(package) : 0;
        // The parent is registered first, with no parent of its own. A package that already has an
        // index keeps the parent it was first given.
        registerPackage(parentId, 0);
        registerPackage(packageId, parentId);
        entry = {internFromReader(display ? display : ""), packageId, parentId};
    }
    // Bits 0 to 31 hold the display name id, 32 to 47 the package index and 48 to 63 the parent's.
    // Id 7, package 2 and parent 1 give 0x0001000200000007.
    const uint64_t packed = entry.displayNameId | uint64_t(packageIndex(entry.packageNameId)) << 32
                            | uint64_t(packageIndex(entry.parentPackageNameId)) << 48;
    friendlyNameCache.set(functionNameId, packed);
    return packed;
}

// Called with friendlyNameLock held exclusively. Beyond 65536 packages, new ones get index 0 (none).
void TelemetryDataBase::registerPackage(uint32_t nameId, uint32_t parentNameId)
{
    if (nameId == 0)
        return;
    uint16_t& index = packageIndexByName[nameId];
    // Since index 0 stands for none, packages must already have an entry 0 before the first
    // registration. The size check keeps the largest index at 65535, which still fits 16 bits.
    if (index == 0 && packages.size() < maxPackages) {
        index = uint16_t(packages.size());
        packages.push_back(nameId);
        parentPackages.push_back(parentNameId);
    }
}

bool TelemetryDataBase::isOrdinaryName(uint32_t nameId, bool functionMode)
{
    if (!functionMode) {
        const std::optional<MetricRuleResult> rule = treeFilterStore.lookup(nameId);
        // Outside function mode the tree filter decides: a name is ordinary if it has no rule or
        // the rule's value is -1.
        return !rule || rule->value == -1;
    }
    const uint8_t cached = ordinaryNameCache.get(nameId);
    if (cached != notCached)
        return cached == cachedOrdinary;
    const bool ordinary = !isExcludedFunctionName(nameId);
    // An answer is cached only for an id that has a string; for others it is worked out anew on
    // the next call.
    if (readerString(nameId))
        ordinaryNameCache.set(nameId, ordinary ? cachedOrdinary : cachedNotOrdinary);
    return ordinary;
}

bool TelemetryDataBase::isExcludedFunctionName(uint32_t nameId) const
{
    const uint32_t excluded[] = {timerTickNameId,      timerDispatchNameId,  sendSpanMetricNameId,
                                 sendMetricNameId,     getSpanMarkerNameId,  extensionCallNameId,
                                 extensionInnerCallNameId, browserRootFrameNameId};
    for (uint32_t id : excluded)
        if (id == nameId)
            return true;
    return false;
}

uint32_t TelemetryDataBase::getThreeDCommandText(uint32_t n, bool detailed)
{
    // Held through dump and interning, so two threads asking for the same text do not both build
    // it.
    std::lock_guard<std::mutex> lock(commandTextLock_);
    if (n == 0 || n >= threeDCommands.size() || n >= threeDCommandTexts.size() || !threeDCommands.at(n))
        return 0;
    CommandTexts& texts = threeDCommandTexts.at(n);
    // A reference into the store, so the assignment below fills the cache. Short and detailed
    // texts are cached apart.
    uint32_t& id = detailed ? texts.detailedTextId : texts.shortTextId;
    if (id == 0) {
        std::ostringstream text;
        threeDCommands.at(n)->dump(text, detailed);
        id = internFromReader(text.str());
    }
    return id;
}

// Readers intern under the shared run lock: these two keep the fills of the caches from
// interning while another fill reads the pool.
uint32_t TelemetryDataBase::internFromReader(std::string_view text)
{
    std::lock_guard<std::mutex> lock(readerInternLock_);
    return internString(strings, text);
}

const char* TelemetryDataBase::readerString(uint32_t id)
{
    std::lock_guard<std::mutex> lock(readerInternLock_);
    // The lock covers just the lookup. translateFriendlyName uses the pointer after it is
    // released, so interning must not move stored text.
    return strings.getString(id);
}

}
