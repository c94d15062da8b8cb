-- Top Activities: the bottom-up span tree of the selected frames, by self time; choosing one activity filters the sampler.
require "util.InheritanceUtils"
local TreeBase = require "panels.callTree.TreePanelView"
local TreeColumns = require "panels.callTree.TreeColumns"
local CallTreePanels = require "panels.callTree.CallTreePanels"

local localizer = PeliscaApp.localizer
local MetricSummaryPanel = extends(TreeBase)

MetricSummaryPanel.tabType = "MetricSummary"

function MetricSummaryPanel:init()
  TreeBase.init(self, "summary")
  self.functionCol = TreeColumns.FunctionCol:new(self)
  self.countCol = TreeColumns.CountCol:new(self,
    localizer:localString("$$$/tavrel/app/MetricSummaryPanel/Count=Count"))
  self:makeTimeColumns()
  self.allColumns = {self.functionCol, self.countCol, self.ownTimeCol, self.totalTimeCol}
  self.totalTimeString = "$$$/tavrel/app/MetricSummaryPanel/ActiveTime=Active Time"
  self.inverted = true
  self.toolbarButtonNames = {"smallItems"}
end

function MetricSummaryPanel:updateInfoSheet()
  return CallTreePanels.updateSelectionHint(self, "$$$/tavrel/app/MetricSummaryPanel/FilterInfo=Tip: clicking below "
    .. "on a single activity will filter the @{Ombrel} panel.")
end

function MetricSummaryPanel:getTabType()
  return MetricSummaryPanel.tabType
end

function MetricSummaryPanel:getFilterColumn()
  return "self"
end

function MetricSummaryPanel:getSupportMultipleSelections()
  return true
end

function MetricSummaryPanel:getTree(runId, first, last)
  local run = PeliscaApp.runManager:findRun(runId)
  local detailed = PeliscaApp.preferences:get("showDetailedMetrics") and true or false
  local parameters = {inverted = true, showDetailedMetrics = detailed}
  local tree = self:cachedTree(run, first, last, parameters)
  if tree then
    return tree
  end
  local isIncomplete
  tree, isIncomplete = TelemetryRun.queryCallTreeForFrame(runId, first, last, true, false, false, not detailed)
  if tree then
    self:setPanelState(run, {callTree = tree, isIncomplete = isIncomplete, first = first, last = last,
      inverted = true, showDetailedMetrics = detailed})
  end
  return tree
end

-- The sampler filter of the selected rows: the panel alone, with the activity when exactly one is selected.
function MetricSummaryPanel:samplerFilterFor(rows)
  local filter = {panel = "summary"}
  if #rows == 1 then
    local rowID = rows[1]:GetNumericID()
    local node = self.callTree:getNode(rowID)
    if node then
      filter.filterMetric = node.functionName
      filter.rowID = rowID
    end
  end
  return filter
end

MetricSummaryPanel.handleTreeSelectionChanged = CallTreePanels.setSamplerFilterFromSelection
MetricSummaryPanel.connect = CallTreePanels.connectWithSamplerFilter
MetricSummaryPanel.disconnect = CallTreePanels.disconnectWithSamplerFilter

CallTreePanels.register(MetricSummaryPanel, "$$$/tavrel/app/MetricSummaryPanel/PanelName=Top Activities")

return MetricSummaryPanel
