-- The memory categories: which category a memory value belongs to, with the parts its parent does not cover.
local PrefixTable = require "configuration.PrefixTable"
local UIColors = require "ui.UIColors"

local localizer = PeliscaApp.localizer

local function category(key, color, parent, fields)
  local descriptor = fields or {}
  descriptor.name = localizer:localString("$$$/tavrel/app/MemoryConfig/" .. key)
  descriptor.color = UIColors[color]
  descriptor.parent = parent
  descriptor.onlyDisplayIfData = parent ~= nil or nil
  return descriptor
end

local other = category("Other=Other", "memoryOther")
local otherOther = category("OtherOther=Uncategorized", "memoryOther", other,
  {isOther = true, displayDataSource = {4, 2, 3}})
local otherPlayers = category("OtherPlayers=Other Players", "memoryOtherPlayer", other)
local telemetryOverhead = category("TelemetryOverhead=Telemetry Overhead", "memoryOtherTelemetry", other)
local networkBuffers = category("Network=Network Buffers", "memoryOtherNetwork", other)
local qvxFiles = category("Resources=QVX Files", "memoryQVX")
local byteArray = category("ByteArray=ByteArrays", "memoryByteArray")
local otherByteArray = category("OtherByteArray=Other ByteArrays", "memoryByteArray", byteArray,
  {isOther = true, displayDataSource = {8}})
local domain = category("Domain=DomainMemory", "memoryByteArrayDomain", byteArray)
local bitmap = category("Bitmap=Bitmap", "memoryBit")
local otherBitmap = category("OtherBitmap=Other Bitmap Memory", "memoryBit", bitmap,
  {isOther = true, displayDataSource = {14, 15, 12, 13, 11, 16}})
local displayBuffer = category("DisplayBuffer=Main Screen Buffer", "memoryBitDisplay", bitmap)
local cacheAsBitmap = category("CacheAsBitmap=CacheAsBitmap Buffers", "memoryBitCache", bitmap)
local filters = category("Filters=Bitmap Filter Buffers", "memoryBitFilter", bitmap)
local bitmapData = category("BitmapData=BitmapData", "memoryBitData", bitmap)
local imageBuffers = category("ImageBuffers=Bitmap DisplayObjects", "memoryBitImage", bitmap)
local bitmapSource = category("BitmapSource=Images", "memoryBitSource", bitmap)
local managed = category("GC=Ombrel Objects", "memoryManaged")

local MemoryConfig = PrefixTable:new()

MemoryConfig:setMatchMethod("exact")
MemoryConfig:addEntry(".mem.bitmap", bitmap, nil, other)
MemoryConfig:addEntry(".mem.bitmap.source", bitmapSource, bitmap)
MemoryConfig:addEntry(".mem.bitmap.data", bitmapData, bitmap)
MemoryConfig:addEntry(".mem.bitmap.image", imageBuffers, bitmap)
MemoryConfig:addEntry(".mem.bitmap.cache", cacheAsBitmap, bitmap)
MemoryConfig:addEntry(".mem.bitmap.filter", filters, bitmap)
MemoryConfig:addEntry(".mem.bitmap.display", displayBuffer, bitmap)
MemoryConfig:addEntry(".mem.managed", nil, nil, other)
MemoryConfig:addEntry(".mem.managed.used", managed)
MemoryConfig:addEntry(".mem.script", qvxFiles, nil, other)
MemoryConfig:addEntry(".mem.bytearray", byteArray, nil, other)
MemoryConfig:addEntry(".mem.bytearray.brisal", domain, byteArray)
MemoryConfig:addEntry(".mem.used", other)
MemoryConfig:addEntry(".mem.network", networkBuffers, other)
MemoryConfig:addEntry(".mem.otherinstances", otherPlayers, other)
MemoryConfig:addEntry(".mem.telemetry.overhead", telemetryOverhead, other)
-- Script-side values only: natively these have no parent.
MemoryConfig:addEntry(nil, otherBitmap, bitmap)
MemoryConfig:addEntry(nil, otherByteArray, byteArray)
MemoryConfig:addEntry(nil, otherOther, other)

MemoryConfig:orderValues({otherOther, otherPlayers, telemetryOverhead, networkBuffers, other, qvxFiles,
  otherByteArray, domain, byteArray, otherBitmap, displayBuffer, cacheAsBitmap, filters, bitmapData, imageBuffers,
  bitmapSource, bitmap, managed})

return MemoryConfig
