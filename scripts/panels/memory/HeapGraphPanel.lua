-- A debugging panel: the object graph of the heap-graph metrics of the selected frames, as a class list above and
-- the reference paths to the chosen class below.
local HeapGraphBucketView = require "panels.memory.HeapGraphBucketView"
local HeapGraphPathsToObjectView = require "panels.memory.HeapGraphPathsToObjectView"
local UISizes = require "ui.UISizes"

local HeapGraphPanel = {}
HeapGraphPanel.__index = HeapGraphPanel

HeapGraphPanel.tabType = "HeapGraph"

-- Edges {from, to, field or nil}, class names and sizes by object id from the metric records {name, value}.
function HeapGraphPanel.parseMetrics(metrics)
  local edges, idToName, idToSize = {}, {}, {}
  for _, metric in ipairs(metrics or {}) do
    local value = type(metric.value) == "string" and metric.value or nil
    if not value then
      -- Heap-graph values are texts; anything else is another metric.
    elseif metric.name == ".heapgraph.edge" then
      local from, to, field = value:match("^([^,]*),([^,]*),(.*)$")
      if from then
        print("heap graph edge " .. from .. " -> " .. to .. " [" .. field .. "]")
      else
        from, to = value:match("^([^,]*),(.*)$")
      end
      if from then
        edges[#edges + 1] = {from, to, field}
      end
    elseif metric.name == ".heapgraph.objectName" then
      local id, name = value:match("^([^,]*),(.*)$")
      if id then
        idToName[id] = name
      end
    elseif metric.name == ".heapgraph.objectSize" then
      local id, size = value:match("^([^,]*),(.*)$")
      if id and tonumber(size) then
        idToSize[id] = tonumber(size)
      end
    end
  end
  return edges, idToName, idToSize
end

-- The heap-graph metrics of the current run's selected frames (none where the statistics list no metrics).
function HeapGraphPanel.currentModel()
  local run = PeliscaApp.runManager:currentRun()
  local navigation = run and run.navigationState
  local first, last = navigation and navigation.selectionStart, navigation and navigation.selectionEnd
  if not (first and last) then
    return HeapGraphPanel.parseMetrics(nil)
  end
  local statistics = TelemetryRun.queryFrameStatistics(run.id, first, last)
  return HeapGraphPanel.parseMetrics(type(statistics) == "table" and statistics.metrics or nil)
end

function HeapGraphPanel:handleSelectionChanged()
  local edges, idToName, idToSize = HeapGraphPanel.currentModel()
  self.buckets:modelChanged(edges, idToName, idToSize)
  self.paths:modelChanged(edges, idToName, idToSize)
end

function HeapGraphPanel:handleResize(rect)
  local RectF32 = require "vellam.RectF32"
  local pad = UISizes.panelPadding
  local width, height = math.max(200, rect.width), rect.height
  local split = math.floor(height * 2 / 5)
  self.buckets:setRect(RectF32, pad, pad, width - 2 * pad, split - 2 * pad)
  self.paths:setRect(RectF32, pad, split, width - 2 * pad, height - pad - split)
end

function HeapGraphPanel.attach(tabPanel)
  local TabPanel = require "qellua.qelTabPanel"
  local panel = setmetatable({tabPanel = tabPanel}, HeapGraphPanel)
  panel.paths = HeapGraphPathsToObjectView.new(tabPanel)
  panel.buckets = HeapGraphBucketView.new(tabPanel, function(className) panel.paths:showPathsToClass(className) end)
  tabPanel:bindQelOperation(TabPanel.uiSizeChanged, function(rect) panel:handleResize(rect) end)
  local listeners = PeliscaApp.runManager.listeners
  local listenerId = listeners:add("selection", function() panel:handleSelectionChanged() end)
  tabPanel:bindQelOperation(TabPanel.tabDestroyed, function() listeners:remove(listenerId) end)
  panel:handleSelectionChanged()
  HeapGraphPanel.instance = panel
  return panel
end

require("qellua.qelWorkspace").RegisterTabCreator(HeapGraphPanel.tabType, "Heap Graph", HeapGraphPanel.attach)

return HeapGraphPanel
