// The names whose metrics the database builder handles itself, interned when it is constructed.
#include "telemetry/database/BuilderNames.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

namespace telemetry {

// Interns a fixed set of metric names once, so that later checks compare ids instead of texts. The
// members are initialised in the order the struct declares them, whatever the order of this list,
// and that order decides which name enters the pool first. The two queries read the struct as a
// plain array of ids, so a name added to the struct takes part in both without a change to them.
BuilderNames::BuilderNames(StringPool& pool)
    : profEnterTime(internString(pool, ".prof.enter.time")),
      profEnterName(internString(pool, ".prof.enter.name")),
      profExitTime(internString(pool, ".prof.exit.time")),
      profMethodNameMap(internString(pool, ".prof.methodNameMap")),
      enter(internString(pool, ".enter")),
      exit(internString(pool, ".exit")),
      zqEvent(internString(pool, ".zq.event")),
      playerRoot(internString(pool, ".player.root")),
      nextSampleTime(internString(pool, ".sampler.nextSampleTime")),
      nextSampleTickTime(internString(pool, ".sampler.nextSampleTickTime")),
      nextSampleTicks(internString(pool, ".sampler.nextSampleTicks")),
      samplerSample(internString(pool, ".sampler.sample")),
      timerThreadBuckets(internString(pool, ".sampler.timerThreadBuckets")),
      medianInterval(internString(pool, ".sampler.medianInterval")),
      maxInterval(internString(pool, ".sampler.maxInterval")),
      averageInterval(internString(pool, ".sampler.averageInterval")),
      methodNameMap(internString(pool, ".sampler.methodNameMap")),
      newObject(internString(pool, ".memory.newObject")),
      updateObject(internString(pool, ".memory.updateObject")),
      newAlloc(internString(pool, ".memory.newAlloc")),
      deleteObject(internString(pool, ".memory.deleteObject")),
      stackIdMap(internString(pool, ".memory.stackIdMap")),
      frame(internString(pool, ".qvx.frame")),
      movieName(internString(pool, ".qvx.name")),
      movieDisplayName(internString(pool, ".qvx.displayname")),
      categoryEnable(internString(pool, ".tlm.category.enable")),
      categoryDisable(internString(pool, ".tlm.category.disable")),
      categoryStart(internString(pool, ".tlm.category.start")),
      categoryStop(internString(pool, ".tlm.category.stop")),
      playerPause(internString(pool, ".tlm.player.pause")),
      telemetryVersion(internString(pool, ".tlm.version")),
      pause(internString(pool, "pause")),
      pseudoFrame(internString(pool, ".zq.pseudo")),
      exitStandby(internString(pool, ".3d.exitstandby")),
      collapserPlayerVersion(internString(pool, ".qvx.playerversion")),
      playerVersion(internString(pool, ".player.version")),
      callDepth(internString(pool, ".sampler.calldepth")),
      pordashPresent(internString(pool, ".rend.pordash.present"))
{
}

namespace {

// Every member is a name id.
std::array<uint32_t, sizeof(BuilderNames) / sizeof(uint32_t)> idsOf(const BuilderNames& names)
{
    // The byte copy below is defined only for a trivially copyable type, and the array length
    // holds only if the size divides evenly: 38 ids of 4 bytes make 152 bytes and 38 elements.
    static_assert(std::is_trivially_copyable_v<BuilderNames> && std::is_standard_layout_v<BuilderNames>
                      && sizeof(BuilderNames) % sizeof(uint32_t) == 0,
                  "the names are uint32_t ids and nothing else");
    std::array<uint32_t, sizeof(BuilderNames) / sizeof(uint32_t)> ids;
    // Copying the bytes avoids reading the separate members through one pointer as if they were an
    // array.
    std::memcpy(ids.data(), &names, sizeof ids);
    return ids;
}

}

bool BuilderNames::contains(uint32_t id) const
{
    const auto ids = idsOf(*this);
    // A linear search over a few dozen ids, which are in no assumed order.
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The highest id need not belong to the last member: a name that was in the pool before keeps its
// earlier id.
uint32_t BuilderNames::highest() const
{
    const auto ids = idsOf(*this);
    // The array has a fixed length above zero, so max_element returns an element that can be
    // dereferenced.
    return *std::max_element(ids.begin(), ids.end());
}

}
