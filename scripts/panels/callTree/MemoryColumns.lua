-- The numeric columns of the memory-allocation tree: allocation counts and bytes, contributions while inverted.
require "util.InheritanceUtils"
local TreeColumns = require "panels.callTree.TreeColumns"
local FormatUtils = require "util.FormatUtils"

local MemoryColumns = {}

local function localString(key)
  return PeliscaApp.localizer:localString(key)
end

local MemoryCol = extends(TreeColumns.NumericalPercentageCol)

function MemoryCol:init(panel, internalName, dataName)
  TreeColumns.NumericalPercentageCol.init(self, panel, true, dataName)
  self.internalName = internalName
end

function MemoryCol:displayContribution()
  return self.panel.inverted
end

-- User strings the sampler recorded carry no numbers of their own, unless they name a script function.
function MemoryCol:showsNode(node)
  if not node.isZQFunction and string.sub(node.functionName or "", 1, #".sampler.userstring") == ".sampler.userstring" then
    return false
  end
  return TreeColumns.NumericalPercentageCol.showsNode(self, node)
end

local AllocationsCol = extends(MemoryCol)
MemoryColumns.AllocationsCol = AllocationsCol

function AllocationsCol:init(panel)
  MemoryCol.init(self, panel, "allocations", "Allocations")
end

function AllocationsCol:getDisplayName()
  if self.panel.queryType == "deallocations" then
    return localString("$$$/tavrel/app/MemoryAllocationsPanel/Deallocations=Deallocations")
  end
  return localString("$$$/tavrel/app/MemoryAllocationsPanel/Allocations=Allocations")
end

local BytesCol = extends(MemoryCol)
MemoryColumns.BytesCol = BytesCol

function BytesCol:init(panel)
  MemoryCol.init(self, panel, "memory", "Bytes")
end

function BytesCol:getDisplayName()
  return localString("$$$/tavrel/app/MemoryAllocationsPanel/Memory=Memory") .. " ("
    .. FormatUtils.unitToDisplayString(PeliscaApp.preferences:get("memoryUnits")) .. ")"
end

function BytesCol:formatNumber(value)
  return FormatUtils.numberToUnitString(value, false, "memory")
end

return MemoryColumns
