// The holder's proxy and registry reference.
#include "qellua/ui/TrackViewHolder.h"

#include "qellua/ui/ScriptFunctions.h"

namespace qellua::trackview {

TrackViewHolder::TrackViewHolder(lua_State* main, kirn::trackview::TrackView* view) : main_(main)
{
    PushTrackViewProxy(main_, view, &proxy_);
    reference_ = qellua::ui::ReferenceTop(main_);
}

TrackViewHolder::~TrackViewHolder()
{
    // Scripts may keep the proxy longer than the holder lives, so its pointer is cleared while the
    // registry reference still keeps the block alive.
    proxy_->view = nullptr;
    qellua::ui::ReleaseReference(main_, reference_);
}

void TrackViewHolder::Push() const
{
    lua_rawgeti(main_, LUA_REGISTRYINDEX, reference_);
}

}
