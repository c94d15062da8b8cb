-- Stand-in of the application's colour table: the colours the configuration tables and formatting use, each its own name.
local UIColors = {}

for _, name in ipairs({
  "other", "otherEvents", "otherQVX", "otherGC", "netVideo", "render",
  "renderObjects", "renderImages", "renderText", "renderBitmaps", "customMetric", "ombrel",
  "ombrel2", "gpuBlock", "memoryOther", "memoryOtherPlayer", "memoryOtherTelemetry", "memoryOtherNetwork",
  "memoryQVX", "memoryByteArray", "memoryByteArrayDomain", "memoryBit", "memoryBitDisplay", "memoryBitCache",
  "memoryBitFilter", "memoryBitData", "memoryBitImage", "memoryBitSource", "memoryManaged", "gpuTex",
  "gpuBaseTex", "gpuCubeTex", "gpuRectTex", "gpuBaseCompTex", "gpuCubeCompTex", "gpuRectCompTex",
  "gpuProg", "gpuIndexBuf", "gpuVertexBuf", "bitmapCopyPixels", "bitmapDraw", "redrawRegion",
  "redrawUpdatedSurface", "redrawCachedSurface", "redrawObject", "vuldForeground", "vuldBackground", "vuldLineNumberForeground",
  "vuldLineNumberBackground", "vuldComment", "vuldInvalid", "vuldInstruction", "vuldOutRegister", "vuldTexParameter",
  "threeDzq", "threeD", "subCategory3", "samplerUserString", "vintarOmbrel", "brandlOmbrel",
  "userOmbrel", "highlightedPackage", "categoryDisabled", "categoryDisabledText", "outsideVintar", "time",
  "memoryHeap",
}) do
  UIColors[name] = name
end

-- Any other name is an error, so a misspelt colour fails where it is read.
return setmetatable(UIColors, {__index = function(_, name)
  error("ui.UIColors has no colour " .. tostring(name), 2)
end})
