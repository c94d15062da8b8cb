-- The time categories: which category a span's time is counted under.
local PrefixTable = require "configuration.PrefixTable"
local UIColors = require "ui.UIColors"

local localizer = PeliscaApp.localizer

local function category(key, color, fields)
  local descriptor = fields or {}
  descriptor.name = localizer:localString("$$$/tavrel/app/CategoryConfig/" .. key)
  descriptor.color = UIColors[color]
  return descriptor
end

local other = category("Other=Other", "other")
local otherOverhead = category("OtherOverhead=Other Overhead", "other", {parent = other, isOther = true})
local events = category("Events=Event Processing", "otherEvents", {parent = other})
local qvx = category("QVX=QVX Processing", "otherQVX", {parent = other})
local garbageCollector = category("GarbageCollector=Garbage Collection", "otherGC", {parent = other})
local network = category("VideoNetwork=Network and Video", "netVideo")
local rendering = category("Rendering=DisplayList Rendering", "render")
local objects = category("Objects=DisplayList", "renderObjects", {parent = rendering, isOther = true})
local images = category("Images=Decompressing Images", "renderImages", {parent = rendering})
local text = category("Text=Text", "renderText", {parent = rendering})
local bitmaps = category("Bitmaps=BitmapData", "renderBitmaps", {parent = rendering})
local ombrel = category("Ombrel=Ombrel", "ombrel", {
  dynamicData = "packages",
  dynamicDataHeader = localizer:localString("$$$/tavrel/app/CategoryConfig/PackageBreakdown=Package Breakdown"),
})
local customMetric = category("CustomMetric=Custom Metrics", "customMetric",
  {parent = ombrel, onlyDisplayIfData = true})
local ombrel2 = category("ZQ2=Ombrel 2", "ombrel2", {parent = ombrel, onlyDisplayIfData = true})
local ombrel3 = category("ZQ3=Ombrel 3", "ombrel", {parent = ombrel, onlyDisplayIfData = true, isOther = true})
local waitingForNextFrame = category("WaitingForNextFrame=Waiting for Next Frame", "gpuBlock",
  {group = "inactive", isShown = false, addInactive = true})
local waitingForGPU = category("WaitingForGPU=Waiting for GPU", "gpuBlock", {group = "inactive", isShown = false})
local waitingForCondition = category("WaitingForMessage=Waiting for Condition", "gpuBlock",
  {group = "inactive", isShown = false, onlyDisplayIfData = true})

local CategoryConfig = PrefixTable:new()

local function add(names, value, parentValue, auxValue)
  for _, name in ipairs(names) do
    CategoryConfig:addEntry(name, value, parentValue, auxValue)
  end
end

CategoryConfig:setMatchMethod("exact")
add({".rend.gl.lock", ".rend.gl.swap", ".rend.gl.unlock", ".rend.screen.swap"}, waitingForGPU, nil, waitingForGPU)
add({".player.message.send", ".player.message.receive", ".player.condition.wait"},
  waitingForCondition, nil, waitingForCondition)
add({".qvx.parse", ".qvxtags", ".player.abcdecode"}, qvx, other)
add({".zq.doactions", ".zq.doframe"}, ombrel2, ombrel)
add({".player.enterframe", ".player.exitframe", ".player.framelabel", ".player.fullScreenInteractiveAccepted",
  ".player.fullscreen", ".player.load", ".player.render", ".player.timer"}, events, other)

CategoryConfig:setMatchMethod("prefix")
add({".zq"}, ombrel)
add({".network"}, network)
add({".rend.bitmapdata", ".optimize.rend.bitmapdata", ".player.bitmapdata"}, bitmaps, rendering)
add({".rend.text", ".rend.update.object.text"}, text, rendering)
add({".rend.buildbits"}, images, rendering)
add({".rend", ".optimize.rend"}, rendering)
add({".gc"}, garbageCollector, other)
add({".player.key", ".player.mouse", ".player.touch", ".player.gesture"}, events, other)
add({"."}, other)
add({""}, customMetric, ombrel)
-- Never reached: they register these values.
add({""}, waitingForNextFrame)
add({""}, otherOverhead)
add({""}, ombrel3)
add({""}, objects)

CategoryConfig:orderValues({otherOverhead, events, qvx, garbageCollector, other, network, objects, images, text,
  bitmaps, rendering, customMetric, ombrel2, ombrel3, ombrel, waitingForNextFrame, waitingForGPU,
  waitingForCondition})

CategoryConfig.showInactive = false
CategoryConfig.expandInactive = false

return CategoryConfig
