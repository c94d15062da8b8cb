-- What the sampler and memory-allocation panels share: a toolbar row above the column header, every item shown,
-- the tree narrowed by the run's sampler filter (its activity in the filter label, "x" to drop it), saved panel state.
require "util.InheritanceUtils"
local TreeBase = require "panels.callTree.TreePanelView"
local TreeToolbar = require "panels.callTree.TreeToolbar"
local UISizes = require "ui.UISizes"

local SampleTreePanel = extends(TreeBase)

function SampleTreePanel:init(panelId)
  TreeBase.init(self, panelId)
  self.showSmallItems = true
  -- The toolbar row sits above the column header.
  self.headerHeight = 2 * TreeToolbar.height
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

-- Titles by column id, which the header's SetColumnName takes.
function SampleTreePanel:updateColumnNames()
  local header = self.headerDisplay
  if not header then
    return
  end
  for _, column in ipairs(self:visibleColumns()) do
    header:SetColumnName(column.id, column:getDisplayName())
  end
end

-- The figures at the right of the toolbar: {text, isValue} segments for the root.
function SampleTreePanel:calculateHeaderTimeText()
  return {}
end

function SampleTreePanel:redrawPanel()
  if self.toolbar then
    self.toolbar:setFilter(self.filterMetric)
    self.toolbar:setSegments(self.callTreeRoot and self:calculateHeaderTimeText(self.callTreeRoot) or {})
    self:refreshToolbar()
  end
  TreeBase.redrawPanel(self)
end

-- The toolbar's controls from the panel's state.
function SampleTreePanel:refreshToolbar()
end

-- Width kept at the right of the toolbar after the header figures.
function SampleTreePanel:layoutRightEnd()
  return 0
end

-- The panel builds and lays out its own toolbar row (see attach): the tree panels' strip is not made, takes no
-- height and shows no description.
function SampleTreePanel:makeToolbar()
end

function SampleTreePanel:layoutStrip()
  return 0
end

function SampleTreePanel:showHealthDescriptor()
end

-- The column header takes the lower half of the header height, under the toolbar row.
function SampleTreePanel:handleResize(rect)
  TreeBase.handleResize(self, rect)
  local pad = UISizes.panelPadding
  local width = math.max(300, rect.width) - 2 * pad
  local headerTop = self.headerHeight + 2 * pad - TreeToolbar.height
  self.headerDisplay:UI_SetLocalRectF(require("vellam.RectF32").new(pad, headerTop, width, TreeToolbar.height))
  if self.toolbar then
    local right = self.toolbar:layout(pad, pad, width, self:layoutRightEnd(pad, width))
    self:layoutRight(right, pad)
  end
end

function SampleTreePanel:layoutRight()
end

-- The subclass adds its controls to the toolbar in buildToolbar before the base builds the tree.
function SampleTreePanel:attach(tabPanel)
  self.toolbar = TreeToolbar.new(tabPanel, self.panelId, function() self:removeFilter() end)
  self:buildToolbar(self.toolbar, tabPanel)
  TreeBase.attach(self, tabPanel)
end

-- The expand-all button, pressed while rows are created open.
function SampleTreePanel:addExpandAllButton(toolbar)
  self.expandButton = toolbar:addButton("expandedTree", "$$$/tavrel/app/TreeBase/ExpandAll=Expand/Collapse All",
    self.panelId .. "/expandAll", function() self:setOpenAll(not self.openAll) end)
end

function SampleTreePanel:setOpenAll(value)
  TreeBase.setOpenAll(self, value)
  if self.toolbar then
    self.toolbar:setButtonValue(self.expandButton, value)
  end
end

return SampleTreePanel
