-- Activity Sequence: the activities of one frame in the order they happened.
require "util.InheritanceUtils"
local MetricValueConfig = require "configuration.MetricValueConfig"
local TreeBase = require "panels.callTree.TreePanelView"
local TreeColumns = require "panels.callTree.TreeColumns"
local CallTreePanels = require "panels.callTree.CallTreePanels"

local localizer = PeliscaApp.localizer
local MetricSequencePanel = extends(TreeBase)

MetricSequencePanel.tabType = "MetricSequence"

function MetricSequencePanel:init()
  TreeBase.init(self, "sequence")
  self.functionCol = TreeColumns.FunctionCol:new(self)
  self.timeStampCol = TreeColumns.TimeStampCol:new(self,
    localizer:localString("$$$/tavrel/app/MetricSequencePanel/StartTime=Start Time"))
  self:makeTimeColumns()
  self.allColumns = {self.functionCol, self.timeStampCol, self.ownTimeCol, self.totalTimeCol}
  self.totalTimeString = "$$$/tavrel/app/MetricSequencePanel/ActiveTime=Active Time"
  self.sort = false
  self.toolbarButtonNames = {"smallItems", "expandAll"}
  self.getDataTip = function(node)
    if node and node.value ~= nil then
      return MetricValueConfig.formatMetricValue(node.functionName, node.value)
    end
    return ""
  end
end

function MetricSequencePanel:getTabType()
  return MetricSequencePanel.tabType
end

function MetricSequencePanel:getSupportMultipleSelections()
  return true
end

-- Only a single frame has a sequence.
function MetricSequencePanel:getTree(runId, first, last)
  if first ~= last then
    return nil
  end
  local run = PeliscaApp.runManager:findRun(runId)
  local detailed = PeliscaApp.preferences:get("showDetailedMetrics") and true or false
  local tree = self:cachedTree(run, first, last, {showDetailedMetrics = detailed})
  if tree then
    return tree
  end
  local isIncomplete
  tree, isIncomplete = TelemetryRun.queryCallTreeForFrame(runId, first, last, false, false, true, not detailed)
  if tree then
    self:setPanelState(run, {callTree = tree, isIncomplete = isIncomplete, first = first, last = last,
      showDetailedMetrics = detailed})
  end
  return tree
end

-- The message the information sheet shows, or nil.
function MetricSequencePanel:selectionMessage()
  local run = PeliscaApp.runManager:currentRun()
  local navigation = run and run.navigationState
  if navigation and navigation.selectionStart and navigation.selectionStart ~= navigation.selectionEnd then
    return localizer:localString("$$$/tavrel/app/MetricSequencePanel/SelectSingleFrameMessage=Select a single frame.")
  end
  return nil
end

function MetricSequencePanel:updateInfoSheet()
  return CallTreePanels.updateSelectionHint(self, "$$$/tavrel/app/MetricSequencePanel/FilterInfo=Tip: clicking below "
    .. "on a single activity will filter the @{Ombrel} panel.", self:selectionMessage())
end

-- The panel alone; with one activity (a name starting with ".") selected, its span too.
function MetricSequencePanel:samplerFilterFor(rows)
  local filter = {panel = "sequence"}
  if #rows == 1 then
    local rowID = rows[1]:GetNumericID()
    local node = self.callTree:getNode(rowID)
    if node and node.functionName:sub(1, 1) == "." then
      filter.filterMetric = node.functionName
      filter.startTime = node.timeStamp
      filter.endTime = node.timeStamp and node.timeStamp + (node.cumulativeTime or 0)
      filter.numAggregatedMetrics = node.count
      filter.rowID = rowID
    end
  end
  return filter
end

MetricSequencePanel.handleTreeSelectionChanged = CallTreePanels.setSamplerFilterFromSelection
MetricSequencePanel.connect = CallTreePanels.connectWithSamplerFilter
MetricSequencePanel.disconnect = CallTreePanels.disconnectWithSamplerFilter

CallTreePanels.register(MetricSequencePanel, "$$$/tavrel/app/MetricSequencePanel/PanelName=Activity Sequence")

return MetricSequencePanel
