// The program's host services as telemetry-script --host gives them.
#pragma once

#include <memory>

struct lua_State;

namespace tools {

class MainThreadQueue;

// The program's error manager and the kernel's error hooks; reports stay log lines "Report: TEXT".
void installHostErrorHandling();

// The program's General library, its URL completions served by the driver's main thread.
void openHostGeneral(lua_State* L, std::shared_ptr<MainThreadQueue> mainThread);

// The demangler runs while it lives, when asked for.
class DemanglerRun {
public:
    explicit DemanglerRun(bool start);
    ~DemanglerRun();
    DemanglerRun(const DemanglerRun&) = delete;
    DemanglerRun& operator=(const DemanglerRun&) = delete;

private:
    bool started_;
};

}
