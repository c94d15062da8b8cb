// Image tables of replayed pictures: a counted hold of the canvas shared by `rawImage` and the image.
#include "telemetry/threed/ReplayImageTable.h"

#include "kernel/Tessivar.h"

#include <new>

namespace telemetry {

namespace {

using CanvasHold = std::shared_ptr<quelt3d::ReplayCanvas>;

const char* const rawImageMetatable = "Quelt3DReplayEngine.rawImage";

// Lets the hold go; an emptied hold owns nothing, so a second call finds nothing to free.
int collectRawImage(lua_State* L)
{
    static_cast<CanvasHold*>(luaL_checkudata(L, 1, rawImageMetatable))->reset();
    return 0;
}

void pushRawImage(lua_State* L, const CanvasHold& canvas)
{
    new (lua_newuserdata(L, sizeof(CanvasHold))) CanvasHold(canvas);
    if (luaL_newmetatable(L, rawImageMetatable) != 0) {
        lua_pushcfunction(L, collectRawImage);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
}

// Unlocks the canvas however the table's making ends.
class ReadLock {
public:
    explicit ReadLock(quelt3d::ReplayCanvas& canvas) : canvas_(canvas), locked_(canvas.lockBeforeReading()) {}
    ~ReadLock()
    {
        if (locked_)
            canvas_.unlockAfterReading();
    }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

    bool locked() const { return locked_; }

private:
    quelt3d::ReplayCanvas& canvas_;
    bool locked_;
};

}

void pushReplayImageTable(lua_State* L, std::unique_ptr<quelt3d::ReplayCanvas> canvas, CanvasImageMaker makeImage)
{
    const CanvasHold hold(std::move(canvas));
    const ReadLock lock(*hold);
    if (!lock.locked()) {
        lua_pushnil(L);
        return;
    }
    lua_createtable(L, 0, 2);
    pushRawImage(L, hold);
    lua_setfield(L, -2, "rawImage");
    makeImage(L, hold->getData(), hold->getWidth(), hold->getHeight(), hold->getBytesPerRow(), hold);
    lua_setfield(L, -2, "image");
}

}
