-- Tracer: the function-trace tree of the selected frames, aggregated or sequenced, top-down or bottom-up.
require "util.InheritanceUtils"
local TreeBase = require "panels.callTree.TreePanelView"
local TreeColumns = require "panels.callTree.TreeColumns"
local CallTreePanels = require "panels.callTree.CallTreePanels"

local TracerPanel = extends(TreeBase)

TracerPanel.tabType = "Tracer"

function TracerPanel:init()
  TreeBase.init(self, "tracer")
  self.functionCol = TreeColumns.FunctionCol:new(self)
  self.countCol = TreeColumns.CountCol:new(self, "Count")
  self:makeTimeColumns()
  self.allColumns = {self.functionCol, self.countCol, self.ownTimeCol, self.totalTimeCol}
  self.invertedFromPreference = true
  self.aggregate = false
end

function TracerPanel:getTabType()
  return TracerPanel.tabType
end

function TracerPanel:getSupportMultipleSelections()
  return true
end

function TracerPanel:loadAggregate()
  self.aggregate = PeliscaApp.preferences:get("Tree.tracer.aggregate")
end

function TracerPanel:loadPanelPreferences()
  local aggregate = PeliscaApp.preferences:get("Tree.tracer.aggregate")
  local changed = aggregate ~= self.aggregate
  self.aggregate = aggregate
  return TreeBase.loadPanelPreferences(self) or changed
end

function TracerPanel:getTree(runId, first, last)
  local run = PeliscaApp.runManager:findRun(runId)
  local inverted, aggregate = self.inverted and true or false, self.aggregate and true or false
  local tree = self:cachedTree(run, first, last, {inverted = inverted, aggregate = aggregate})
  if tree then
    return tree
  end
  tree = TelemetryRun.queryCallTreeForFrame(runId, first, last, inverted, true, not aggregate)
  if tree then
    self:setPanelState(run, {callTree = tree, first = first, last = last, inverted = inverted, aggregate = aggregate})
  end
  return tree
end

-- The panel; the last selected row's activity (a name starting with ".") when there is one.
function TracerPanel:samplerFilterFor(rows)
  local filter = {panel = "tracer"}
  local last = rows[#rows]
  local node = last and self.callTree:getNode(last:GetNumericID())
  if node and node.functionName:sub(1, 1) == "." then
    filter.filterMetric = node.functionName
  end
  return filter
end

TracerPanel.handleTreeSelectionChanged = CallTreePanels.setSamplerFilterFromSelection

-- The flyout menu's switches: (label, checked, action) in order, false for a separator.
function TracerPanel:flyoutMenuItems()
  local preferences = PeliscaApp.preferences
  return {
    false,
    {"Aggregated", self.aggregate, function() preferences:set("Tree.tracer.aggregate", true) end},
    {"Sequenced", not self.aggregate, function() preferences:set("Tree.tracer.aggregate", false) end},
    false,
    {"Top-down", not self.inverted, function() self:setInverted(false) end},
    {"Bottom-up", self.inverted, function() self:setInverted(true) end},
    false,
    {"Expand all", self.openAll, function() self:setOpenAll(not self.openAll) end},
    {"Filter small items", not self.showSmallItems, function() self:setShowSmallItems(not self.showSmallItems) end},
  }
end

CallTreePanels.register(TracerPanel, "Tracer")

return TracerPanel
