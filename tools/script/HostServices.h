// The program's host services as telemetry-script --host gives them.
#pragma once

namespace tools {

// The program's error manager and the kernel's error hooks; reports stay log lines "Report: TEXT".
void installHostErrorHandling();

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
