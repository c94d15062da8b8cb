-- The rendering spans that form redrawn-region categories, and the two region types.
local PrefixTable = require "configuration.PrefixTable"
local UIColors = require "ui.UIColors"

local localizer = PeliscaApp.localizer

local function text(key)
  return localizer:localString("$$$/tavrel/app/RedrawnRegionsConfig/" .. key)
end

local function category(id, key, color, flags)
  local descriptor = flags
  descriptor.id = id
  descriptor.categoryName = text("Category/" .. key)
  descriptor.color = UIColors[color]
  descriptor.visible = true
  return descriptor
end

local RedrawnRegionsConfig = PrefixTable:new()

RedrawnRegionsConfig.types = {
  {id = 1, metricName = ".optimize.rend.pass", displayName = text("RenderingPass=Rendering Pass"), useStageSize = true},
  {id = 2, metricName = ".optimize.rend.bitmapdata", displayName = text("BitmapData=BitmapData"), useStageSize = false},
}

-- Each of these tables is a value of its own, with its own number.
local function objectParent()
  return {objectParent = true}
end

local function bitmapdata()
  return {bitmapdata = true}
end

RedrawnRegionsConfig:setMatchMethod("exact")
RedrawnRegionsConfig:addEntry(".rend.bitmapdata.copypixels",
  category("CopyPixels", "BitmapData/copyPixels=BitmapData.copyPixels", "bitmapCopyPixels", {typeId = 2}),
  nil, bitmapdata())
RedrawnRegionsConfig:addEntry(".rend.bitmapdata.draw",
  category("BitmapDraw", "BitmapData/draw=BitmapData.draw", "bitmapDraw", {typeId = 2, containsRasterization = true}),
  objectParent(), bitmapdata())
RedrawnRegionsConfig:addEntry(".player.bitmapdata", nil, nil, bitmapdata())
RedrawnRegionsConfig:addEntry(".rend.update",
  category("Regions", "Regions=Regions", "redrawRegion",
    {typeId = 1, expand = true, heatParent = true, containsRasterization = true}),
  objectParent())
RedrawnRegionsConfig:addEntry(".rend.update.surface",
  category("Surfaces", "UpdatedSurfaces=Updated Surfaces", "redrawUpdatedSurface", {containsRasterization = true}),
  objectParent())
RedrawnRegionsConfig:addEntry(".rend.update.cached.surface",
  category("CachedSurfaces", "CachedSurfaces=Cached Surfaces", "redrawCachedSurface", {}))
RedrawnRegionsConfig:setMatchMethod("prefix")
RedrawnRegionsConfig:addEntry(".rend.update.object",
  category("Objects", "DisplayObjects=Display Objects", "redrawObject", {}))
RedrawnRegionsConfig:setMatchMethod("exact", true)
for _, name in ipairs({".rend.gl.lock", ".rend.gl.swap", ".rend.gl.unlock", ".rend.screen.swap"}) do
  RedrawnRegionsConfig:addEntry(name)
end
RedrawnRegionsConfig:setMatchMethod("prefix")
RedrawnRegionsConfig:addEntry(".rend")

return RedrawnRegionsConfig
