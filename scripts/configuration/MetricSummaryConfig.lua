-- The names under which metrics are aggregated: the frame statistics count a span under its summary name.
local PrefixTable = require "configuration.PrefixTable"
local FriendlyMetricNames = require "configuration.FriendlyMetricNames"

local MetricSummaryConfig = PrefixTable:new()

local function add(names, summaryName, parentValue)
  for _, name in ipairs(names) do
    MetricSummaryConfig:addEntry(name, summaryName or name, parentValue)
  end
end

add({".tlm"}, ".exit")
add({".gc"}, ".gc")
MetricSummaryConfig:setMatchMethod("exact")
add({".rend.gl.swap", ".rend.gl.lock", ".rend.gl.unlock", ".rend.screen.swap"}, ".rend.screen.swap")
add({".buttonpoint"}, ".player.buttons")
add({".network.processurls"}, ".network.dourlrequests")
add({".zq.buttons"}, ".player.buttons")
for _, name in ipairs({"enterframe", "exitframe", "fullscreen", "key.down", "key.up", "mouse.down", "mouse.move",
  "mouse.up", "render", "stage", "timer"}) do
  add({".zq." .. name}, ".player." .. name)
end
add({".rend.update.object.clipbracket", ".rend.update.object.scale9", ".rend.update.object"}, ".rend.update.object",
  true)
add({".rend.update.surface", ".rend.update.cached.surface", ".rend.bitmapdata.copypixels", ".rend.bitmapdata.draw",
  ".rend.update.object.text"}, nil, true)

-- Every metric with a friendly name is summed under its own name, in name order.
local friendlyNames = {}
for name in pairs(FriendlyMetricNames) do
  friendlyNames[#friendlyNames + 1] = name
end
table.sort(friendlyNames)
add(friendlyNames)

return MetricSummaryConfig
