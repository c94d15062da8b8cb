// The track view proxy an overlay handed its script object: kept alive by a registry reference, dead with the holder.
#pragma once

#include "qellua/ui/TrackViewProxy.h"

#include <cstdint>

namespace qellua::trackview {

class TrackViewHolder {
public:
    // Pushes nothing: the new proxy is kept under the reference.
    TrackViewHolder(lua_State* main, kirn::trackview::TrackView* view);
    // Clears the proxy, then releases the reference.
    ~TrackViewHolder();
    TrackViewHolder(const TrackViewHolder&) = delete;
    TrackViewHolder& operator=(const TrackViewHolder&) = delete;

    // Pushes the proxy on the main state.
    void Push() const;

private:
    lua_State* main_;
    int32_t reference_;
    TrackViewProxy* proxy_ = nullptr;
};

}
