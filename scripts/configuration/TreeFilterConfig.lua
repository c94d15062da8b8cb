-- The metrics hidden from call trees; the session-statistics table adds its metric names when it loads.
local PrefixTable = require "configuration.PrefixTable"

local TreeFilterConfig = PrefixTable:new()

for _, prefix in ipairs({".mem", ".sampler", ".3d", ".tlm", ".gpu.time"}) do
  TreeFilterConfig:addEntry(prefix, true)
end

TreeFilterConfig:setMatchMethod("exact")
for _, name in ipairs({".qvx.frame", ".enter", ".rend.pordash.frame", ".rend.pordash.present", ".player.bitmapdata",
  ".player.cpu", ".rend.redraw.region", ".rend.redraw.region.name", ".rend.update.surface.region",
  ".rend.update.surface.region.name", ".rend.update.surface.time", ".rend.cached.surface.region",
  ".rend.cached.surface.region.name", ".rend.update.object.region", ".rend.update.object.region.name"}) do
  TreeFilterConfig:addEntry(name, true)
end

return TreeFilterConfig
