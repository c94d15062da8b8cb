-- The event tracks: which track of the timeline an event is shown on.
local PrefixTable = require "configuration.PrefixTable"

local localizer = PeliscaApp.localizer

local function track(key, icon)
  return {track = localizer:localString("$$$/tavrel/app/EventConfig/" .. key), icon = icon, eType = "standalone"}
end

local mouse = track("Mouse=Mouse Events", "mouse")
local keyboard = track("Keyboard=Keyboard Events", "keyboard")
local network = track("Network=Network Events", "world")
local timer = track("Timer=Timer Events", "alarm")
local rendering = track("Rendering=Rendering Events", "paintcan")
local trace = track("Trace=Trace Events", "trace")

local EventConfig = PrefixTable:new()

for _, name in ipairs({".player.mouse", ".player.touch", ".player.gesture"}) do
  EventConfig:addEntry(name, mouse)
end
EventConfig:addEntry(".player.key", keyboard)
EventConfig:setMatchMethod("exact", true)
for _, name in ipairs({".network.request.time", ".network.request.id", ".network.requesturl"}) do
  EventConfig:addEntry(name)
end
EventConfig:setMatchMethod("prefix")
EventConfig:addEntry(".network.", network)
EventConfig:addEntry(".player.timer", timer)
EventConfig:setMatchMethod("exact")
EventConfig:addEntry(".rend.screen", rendering)
EventConfig:setMatchMethod("prefix")
EventConfig:addEntry(".trace", trace)
EventConfig:addEntry(".zq.mouse", mouse)
EventConfig:addEntry(".zq.key", keyboard)

return EventConfig
