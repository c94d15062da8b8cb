-- What the sampler and memory-allocation panels share: every item shown, controls 2 pixels apart in the toolbar row,
-- the tree narrowed by the run's sampler filter (its activity in the filter label, "x" to drop it), saved panel state.
require "util.InheritanceUtils"
local TreeBase = require "panels.callTree.TreePanelView"

local SampleTreePanel = extends(TreeBase)

function SampleTreePanel:init(panelId)
  TreeBase.init(self, panelId)
  self.showSmallItems = true
  self.toolbarGap = 2
  self.toolbarButtonNames = {"expandAll"}
end

function SampleTreePanel:getSupportMultipleSelections()
  return true
end

-- Every sampled function is shown, whatever the preference says.
function SampleTreePanel:loadPanelPreferences()
  local changed = TreeBase.loadPanelPreferences(self)
  self.showSmallItems = true
  return changed
end

function SampleTreePanel:currentFilter()
  local run = PeliscaApp.runManager:currentRun()
  return run and run.navigationState.samplerFilter
end

function SampleTreePanel:removeFilter()
  local run = PeliscaApp.runManager:currentRun()
  if run then
    run.navigationState:setSamplerFilter({panel = self.panelId})
  end
end

-- The saved tree of the run when every parameter (the filter object included) is the same; else the query's tree,
-- saved with them. The filter's activity becomes the filter label.
function SampleTreePanel:filteredTree(run, first, last, parameters, query)
  local filter = parameters.filter
  local tree = self:cachedTree(run, first, last, parameters)
  if not tree then
    local extra
    tree, extra = query()
    if tree then
      local state = {callTree = tree, first = first, last = last}
      for key, value in pairs(parameters) do
        state[key] = value
      end
      self:extendPanelState(state, extra)
      self:setPanelState(run, state)
    end
  end
  if tree and filter and filter.filterMetric then
    self.filterMetric = filter.filterMetric
  end
  return tree
end

function SampleTreePanel:extendPanelState()
end

-- The tree's sort constant for each visible column, by the column's position in the header (from 1).
SampleTreePanel.sortMethods = {["function"] = "kFunctionSort", totalTime = "kTotalTimeSort",
  selfTime = "kSelfTimeSort", allocations = "kTotalAllocationsSort", memory = "kTotalBytesSort",
  timestamp = "kStartTimeSort"}

function SampleTreePanel:updateSortingTable()
  local tree, header = self.callTree, self.headerDisplay
  if not (tree and header and self.treeDisplay) then
    return
  end
  local methods = {}
  for position = 1, header:GetCountOfColumns() do
    methods[position] = 0
  end
  for _, column in ipairs(self:visibleColumns()) do
    local position = header:GetIndexOfColumn(column.id)
    if position and position >= 1 then
      methods[position] = tree[SampleTreePanel.sortMethods[column.internalName]] or 0
    end
  end
  tree:setColumnSortMethods(methods)
end

function SampleTreePanel:handleSamplerFilter()
  self:recreateTree()
end

function SampleTreePanel:connect()
  if self.connected then
    return
  end
  TreeBase.connect(self)
  local listeners = PeliscaApp.runManager.listeners
  self.listenerIds[#self.listenerIds + 1] = {listeners, listeners:add("samplerFilter", function()
    self:handleSamplerFilter()
  end)}
end

-- Information sheet: the heading over the current run's problems of the kind (problemsName of its metadata).
function SampleTreePanel:updateProblemsSheet(headingKey, problemsName)
  local run = PeliscaApp.runManager:currentRun()
  local metadata = run and run.telemetryMetadata
  if not (self.infoSheet and metadata) then
    return false, false
  end
  local heading = PeliscaApp.localizer:localString(headingKey)
  return self.infoSheet:setErrors(heading, metadata[problemsName](metadata))
end

return SampleTreePanel
