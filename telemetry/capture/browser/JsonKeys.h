// The keys and names the browser message targets compare with, interned in the parser's string pool.
#pragma once

#include "telemetry/capture/browser/ShortTextHash.h"
#include "telemetry/database/StringPool.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace telemetry {

// Declared in the order of interning.
struct JsonKeys {
    explicit JsonKeys(StringPool& pool);

    // The id of a key of this set, found without touching the pool; 0 for any other text. Inline, as every
    // map key of a trace passes here.
    uint32_t find(std::string_view key) const
    {
        const ShortTextWords words = shortTextWords(key);
        for (uint32_t slot = slotOf(words, key.size());; slot = (slot + 1) & tableMask) {
            const Slot& entry = table_[slot];
            if (entry.id == 0)
                return 0;
            if (entry.head == words.head && entry.tail == words.tail && entry.length == key.size()
                && (key.size() <= longestInSlot || std::memcmp(entry.text, key.data(), key.size()) == 0))
                return entry.id;
        }
    }

private:
    static constexpr uint32_t tableMask = 255;
    static constexpr size_t longestInSlot = 16;
    // A key's bytes are compared in the slot itself, which holds every byte of a key of up to 16; only a longer
    // key is compared with its text in the pool as well.
    struct Slot {
        uint64_t head = 0;
        uint64_t tail = 0;
        const char* text = nullptr;  // in the pool, whose strings never move
        uint32_t length = 0;
        uint32_t id = 0;
    };

    // One multiply on the way to the slot: the key set is fixed, and a slot shared by two keys only costs a probe.
    static uint32_t slotOf(const ShortTextWords& words, size_t length)
    {
        return uint32_t(((words.head + words.tail * 31 + length) * 0x9E3779B97F4A7C15u) >> 56) & tableMask;
    }
    uint32_t add(StringPool& pool, std::string_view key);

    // Before the ids, which fill it as they are interned.
    std::array<Slot, tableMask + 1> table_{};

public:

    uint32_t bottomUpHead;
    uint32_t children;
    uint32_t code;
    uint32_t columnNumber;
    uint32_t counters;
    uint32_t data;
    uint32_t endLine;
    uint32_t endTime;
    uint32_t error;
    uint32_t frameId;
    uint32_t functionName;
    uint32_t head;
    uint32_t header;
    uint32_t height;
    uint32_t id;
    uint32_t idleTime;
    uint32_t length;
    uint32_t lineNumber;
    uint32_t method;
    uint32_t params;
    uint32_t profile;
    uint32_t addProfileHeader;  // "Profiler.addProfileHeader"
    uint32_t record;
    uint32_t requestId;
    uint32_t result;
    uint32_t scriptLine;
    uint32_t scriptName;
    uint32_t selfTime;
    uint32_t singleShot;
    uint32_t stackTrace;
    uint32_t startLine;
    uint32_t startTime;
    uint32_t timeout;
    uint32_t timerId;
    uint32_t eventRecorded;  // "Timeline.eventRecorded"
    uint32_t title;
    uint32_t type;
    uint32_t uid;
    uint32_t url;
    uint32_t usedHeapSize;
    uint32_t usedHeapSizeDelta;
    uint32_t width;
    uint32_t x;
    uint32_t idle;     // "(idle)"
    uint32_t program;  // "(program)"
    uint32_t y;
    uint32_t idleFunction;     // "JS*,,0,,(idle)"
    uint32_t programFunction;  // "JS*,,0,,(program)"
    uint32_t memTotal;         // ".mem.total"
    uint32_t memUsed;          // ".mem.used"
    uint32_t args;
    uint32_t cat;
    uint32_t className;  // "class"
    uint32_t name;
    uint32_t ph;
    uint32_t pid;
    uint32_t srcFile;
    uint32_t srcFunc;
    uint32_t tid;
    uint32_t ts;
    uint32_t traceEvents;
    uint32_t id2;
    uint32_t local;
    uint32_t global;

    // The integer fields of a timeline record's "data", in the order of `TimelineRecord::dataInts`.
    std::array<uint32_t, 15> dataInts;
};

}
