// Which surface proxies name each drawing context, so that ending a context leaves none pointing at it.
#pragma once

#include "toolkit/qelui/vellam/Vellam.h"

namespace qellua::vellam {

struct SurfaceProxy;

// The proxy of the context's own surface: it dies with the context.
void RegisterOwnSurfaceProxy(const qelui::vellam::Vellam* context, SurfaceProxy* proxy);
// Makes the context the proxy's: the proxy loses it when that context ends, keeping its surface.
void SetContextUser(qelui::vellam::Vellam* context, SurfaceProxy* proxy);
// Forgets the proxy wherever it is listed (a collected proxy).
void ForgetSurfaceProxy(SurfaceProxy* proxy);
// Kills the context's own surface proxies, detaches the others and forgets the context.
void EndContext(const qelui::vellam::Vellam* context);

}
