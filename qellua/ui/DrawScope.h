// A draw callback's surface state and context proxy: the surface's state pushed with anti-aliasing on, and on the way
// out the proxy ended (a script that kept it can no longer draw) and the state popped.
#pragma once

#include "qellua/ui/VellamProxy.h"

namespace qellua::ui {

class DrawScope {
public:
    explicit DrawScope(qelui::vellam::SurfaceInterface& surface) : surface_(surface)
    {
        surface_.PushStateStack();
        surface_.SetAntiAliasPolicy(qelui::vellam::kAntiAliasPolicy_Med);
    }
    ~DrawScope()
    {
        vellam::InvalidateVellamProxy(proxy);
        surface_.PopStateStack();
    }
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;

    vellam::VellamProxy* proxy = nullptr;

private:
    qelui::vellam::SurfaceInterface& surface_;
};

}
