// A run database for tests of its stores, lookups, name caches and reports, with commands that count.
#pragma once

#include "telemetry/database/TelemetryDataBase.h"

#include "quelt3d/commands/Command3D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <new>
#include <ostream>

namespace telemetry::testing {

// A command that counts how often it printed itself and whether it was destroyed.
class CountingCommand final : public quelt3d::commands::Command3D {
public:
    CountingCommand(int* dumps, int* destroyed) : dumps_(dumps), destroyed_(destroyed) {}
    ~CountingCommand() override { ++*destroyed_; }

    void replay(quelt3d::ReplayContext&) override {}
    Command3D* cloneInto(void* memory) const override { return new (memory) CountingCommand(*this); }
    std::size_t objectSize() const override { return sizeof(CountingCommand); }
    quelt3d::commands::CommandType getType() const override { return quelt3d::commands::CommandType::Cmd_Context3D_clear; }
    void dump(std::ostream& out, bool detailed) const override
    {
        ++*dumps_;
        out << "clear #" << commandId << (detailed ? " (detailed)" : "");
    }

private:
    int* dumps_;
    int* destroyed_;
};

class DatabaseFixture : public ::testing::Test {
protected:
    uint32_t name(const char* text) { return internString(db.strings, text); }

    // A sample whose stored stack holds the names in the order given.
    uint32_t addSample(uint64_t time, std::initializer_list<const char*> stack)
    {
        const uint32_t index = db.stacks.reserve(uint32_t(stack.size()) + 1);
        db.stacks.at(index) = uint32_t(stack.size());
        uint32_t k = index;
        for (const char* entry : stack)
            db.stacks.at(++k) = name(entry);
        db.samples.append() = {time, index, 0, nullptr};
        return db.samples.size() - 1;
    }

    // A recorded command numbered and timed as the builder records them.
    CountingCommand* addCommand(int64_t time)
    {
        auto* command = new (db.commandArena.allocate(sizeof(CountingCommand))) CountingCommand(&dumps, &destroyed);
        command->commandId = db.threeDCommands.size();
        command->time = time;
        db.threeDCommands.append() = command;
        db.threeDCommandTexts.append() = {0, 0};
        return command;
    }

    int dumps = 0;
    int destroyed = 0;
    TelemetryDataBase db{7};
};

// The fixture of the "Database" suite, whose tests span several files and so share this one class.
using Database = DatabaseFixture;

}
