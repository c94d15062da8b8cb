-- The script memory the runtime traced in the selected frames: allocations or deallocations as a tree of functions
-- and the objects they made, top-down or bottom-up by function or object type, with a button that collects garbage.
require "util.InheritanceUtils"
local SampleTreePanel = require "panels.callTree.SampleTreePanel"
local TreeColumns = require "panels.callTree.TreeColumns"
local MemoryColumns = require "panels.callTree.MemoryColumns"
local CallTreePanels = require "panels.callTree.CallTreePanels"
local FormatUtils = require "util.FormatUtils"
local UISizes = require "ui.UISizes"

local MemoryAllocationsPanel = extends(SampleTreePanel)

MemoryAllocationsPanel.tabType = "MemoryAllocations"

-- The orientation preference's values in the popup's order, with the tree's inverted and invertedObjects.
MemoryAllocationsPanel.inversionStates = {
  {"top", false, false},
  {"bottomFunctions", true, false},
  {"bottomObjects", true, true},
}

local function localString(key)
  return PeliscaApp.localizer:localString(key)
end

function MemoryAllocationsPanel:init()
  SampleTreePanel.init(self, "memoryallocations")
  self.functionCol = TreeColumns.FunctionCol:new(self)
  self.functionCol.displayName =
    localString("$$$/tavrel/app/MemoryAllocationsPanel/FunctionsAndObjects=Functions and Objects")
  self.allocationsCol = MemoryColumns.AllocationsCol:new(self)
  self.bytesCol = MemoryColumns.BytesCol:new(self)
  self.allColumns = {self.functionCol, self.allocationsCol, self.bytesCol}
  self.invertedObjects = false
  self.filterGCedObjects = true
  self.queryType = "allocations"
end

function MemoryAllocationsPanel:getTabType()
  return MemoryAllocationsPanel.tabType
end

function MemoryAllocationsPanel:isDeallocations()
  return self.queryType == "deallocations"
end

-- Each loader reports whether its value changed.
function MemoryAllocationsPanel:loadInversionState()
  local wanted = self:getPref("inversionState")
  for _, state in ipairs(MemoryAllocationsPanel.inversionStates) do
    if state[1] == wanted then
      local changed = self.inverted ~= state[2] or self.invertedObjects ~= state[3]
      self.inverted, self.invertedObjects = state[2], state[3]
      return changed
    end
  end
  return false
end

function MemoryAllocationsPanel:loadQueryType()
  local queryType = self:getPref("queryType") or "allocations"
  local changed = queryType ~= self.queryType
  self.queryType = queryType
  return changed
end

function MemoryAllocationsPanel:loadPanelPreferences()
  local changed = SampleTreePanel.loadPanelPreferences(self)
  changed = self:loadQueryType() or changed
  local filterGCed = self:getPref("filterGCedObjects")
  if filterGCed ~= nil and filterGCed ~= self.filterGCedObjects then
    self.filterGCedObjects = filterGCed
    changed = true
  end
  return changed
end

function MemoryAllocationsPanel:getTree(runId, first, last)
  local run = PeliscaApp.runManager:findRun(runId)
  if not (run and run.runData and run.runData.zq3 == true) then
    return nil
  end
  local filter = run.navigationState.samplerFilter
  local parameters = {inverted = self.inverted and true or false, invertedObjects = self.invertedObjects,
    filterGCedObjects = self.filterGCedObjects and true or false, queryType = self.queryType, filter = filter or false}
  return self:filteredTree(run, first, last, parameters, function()
    return TelemetryRun.queryMemorySamplesForFrame(runId, first, last, filter, parameters.inverted,
      parameters.invertedObjects, parameters.filterGCedObjects, self:isDeallocations())
  end)
end

-- The row state goes into the saved state before the filtered tree replaces it.
function MemoryAllocationsPanel:handleSamplerFilter()
  self:saveState(true)
  self:recreateTree()
end

function MemoryAllocationsPanel:calculateHeaderTimeText(root)
  root = root or {}
  local deallocations = self:isDeallocations()
  return {
    {localString(deallocations and "$$$/tavrel/app/MemoryAllocationsPanel/TrackedDeallocations=Tracked Deallocations"
      or "$$$/tavrel/app/MemoryAllocationsPanel/TrackedAllocations=Tracked Allocations") .. "  "},
    {FormatUtils.formatCommas(math.max(0, root.cumulativeAllocations or 0)), true},
    {"  " .. localString("$$$/tavrel/app/MemoryAllocationsPanel/Tracked=Tracked Memory") .. "  "},
    {FormatUtils.numberToUnitString(math.max(0, root.cumulativeBytes or 0), true, "memory", 0), true},
  }
end

-- Garbage collection -------------------------------------------------------------------------------

-- The live runtime of the current run, when there is one to ask.
function MemoryAllocationsPanel:canCollectGarbage()
  local run = PeliscaApp.runManager:currentRun()
  return run ~= nil and not run.isStopped
end

function MemoryAllocationsPanel:collectGarbage()
  local run = PeliscaApp.runManager:currentRun()
  if self:canCollectGarbage() then
    TelemetryRun.sendTargetCommand(run.id, ".player.gc")
  end
end

-- Toolbar ------------------------------------------------------------------------------------------

function MemoryAllocationsPanel:buildToolbar()
  local allocationsOnly = function() return not self:isDeallocations() end
  self.gcButton = self:addToolbarButton("gcButton", {picture = "dustbin",
    tip = "$$$/tavrel/app/MemoryAllocationsPanel/ForceGCTooltip=Force Garbage Collection",
    toggle = function() self:collectGarbage() end}, {refresh = function(panel)
      panel.gcButton:UI_SetEnabled(panel:canCollectGarbage())
    end})
  self.queryTypePopup = self:addToolbarPopup({"$$$/tavrel/app/MemoryAllocationsPanel/ComboAllocations=Allocations",
    "$$$/tavrel/app/MemoryAllocationsPanel/ComboDeallocations=Deallocations"}, "queryType",
    function(index) self:setPref("queryType", index == 2 and "deallocations" or "allocations") end,
    function() return self:isDeallocations() and 2 or 1 end)
  self.orientationPopup = self:addToolbarPopup({"$$$/tavrel/app/MemoryAllocationsPanel/TopDown=Top-Down",
    "$$$/tavrel/app/MemoryAllocationsPanel/BottomUpFunctions=Bottom-Up Functions",
    "$$$/tavrel/app/MemoryAllocationsPanel/BottomUpObjects=Bottom-Up Objects"}, "orientation",
    function(index) self:setPref("inversionState", MemoryAllocationsPanel.inversionStates[index][1]) end,
    function() return self:inversionIndex() end, {isShown = allocationsOnly})
  self.gcFilterButton = self:addToolbarButton("gcFilter", {picture = "small_filter",
    tip = "$$$/tavrel/app/MemoryAllocationsPanel/HideGCedObjects=Hide Garbage-Collected Objects",
    value = function() return self.filterGCedObjects end,
    toggle = function() self:setPref("filterGCedObjects", not self.filterGCedObjects) end},
    {isShown = allocationsOnly, after = UISizes.internalPadding})
end

function MemoryAllocationsPanel:inversionIndex()
  for i, state in ipairs(MemoryAllocationsPanel.inversionStates) do
    if state[2] == self.inverted and state[3] == self.invertedObjects then
      return i
    end
  end
  return 1
end

function MemoryAllocationsPanel:updateInfoSheet()
  return self:updateProblemsSheet("$$$/tavrel/app/MemoryAllocationsPanel/ToUseThisPanel=To use this panel:",
    "getProblems_memoryAllocations")
end

MemoryAllocationsPanel.setQueryTypeComboText = MemoryAllocationsPanel.refreshToolbar
MemoryAllocationsPanel.setInvertedComboText = MemoryAllocationsPanel.refreshToolbar

CallTreePanels.register(MemoryAllocationsPanel, "$$$/tavrel/app/MemoryAllocationsPanel/PanelName=Memory Allocations")

return MemoryAllocationsPanel
