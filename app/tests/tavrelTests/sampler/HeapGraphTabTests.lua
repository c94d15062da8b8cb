-- The Heap Graph tab opened by its command from the Debug menu: empty over what the engine reports for a run (its
-- frame statistics list no metrics), then over stand-in heap-graph metrics the class rows and, for a class chosen
-- with the mouse, the paths to its objects.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Probe = require "lua.Probe"

local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Runs = dofile(here .. "../../../../scripts/tests/Runs.lua")

local heapGraphCommand = 50011

-- A stage holding a list and a sprite; the list holds the sprite again (no field) and an object of no known class,
-- which holds another sprite.
local metrics = {
  {name = ".heapgraph.edge", value = "1,2,children"},
  {name = ".heapgraph.edge", value = "1,3,first"},
  {name = ".heapgraph.edge", value = "2,3"},
  {name = ".heapgraph.edge", value = "2,9,cache"},
  {name = ".heapgraph.edge", value = "9,4,texture"},
  {name = ".heapgraph.objectName", value = "1,Stage"},
  {name = ".heapgraph.objectName", value = "2,List"},
  {name = ".heapgraph.objectName", value = "3,Sprite"},
  {name = ".heapgraph.objectName", value = "4,Sprite"},
  {name = ".heapgraph.objectSize", value = "3,40"},
  {name = ".heapgraph.objectSize", value = "4,60"},
  {name = ".heapgraph.objectSize", value = "9,8"},
}

-- The tab, made by the command the first time.
local function openTab()
  local HeapGraphPanel = require "panels.memory.HeapGraphPanel"
  if not require("qellua.qelWorkspace").FindFirstTabByType(HeapGraphPanel.tabType) then
    HeapGraphPanel.instance = nil
    require("qellua.kirn.app").GetApp():PostCommand(heapGraphCommand)
  end
  local panel = Waiting.on(function() return HeapGraphPanel.instance end)
  Check.isTrue(panel, "the command made the tab")
  Check.isTrue(Waiting.on(function() return panel.buckets.tree:UI_GetLocalRectF().height > 0 end), "laid out")
  return panel
end

-- "NAME SIZE COUNT" of the class rows in display order.
local function classRows(view)
  local rows = {}
  for _, row in ipairs(view.tree:GetTopLevelRows() or {}) do
    local bucket = view.buckets[row:GetID()]
    rows[#rows + 1] = string.format("%s %d %d", bucket.name, bucket.size, bucket.count)
  end
  return rows
end

-- Per top-level paths row in display order, its text, ": " and its children's texts, sorted, joined by " | ".
local function pathRows(view)
  local rows = {}
  for _, row in ipairs(view.tree:GetTopLevelRows() or {}) do
    local children = {}
    for _, child in ipairs(row:GetChildRowsInDisplayedOrder() or {}) do
      children[#children + 1] = view:textOf(view.rows[child:GetID()])
    end
    table.sort(children)
    rows[#rows + 1] = view:textOf(view.rows[row:GetID()]) .. ": " .. table.concat(children, " | ")
  end
  return rows
end

-- A click on the class row of the name, where the tree finds it under the mouse.
local function clickClass(view, name)
  local tree = view.tree
  local height = tree:GetRowHeight() or 18
  for y = math.floor(height / 2), tree:UI_GetLocalRectF().height, height do
    local row = tree:FindCellAtPoint(require("vellam.PointF32").new(20, y))
    if row and row:GetID() == name then
      return Harness.click(tree, 20, y)
    end
  end
  return false
end

-- The engine's frame statistics with the metrics list added, while the selection is made and shown (a test that
-- waits cannot run inside pcall, so the stand-in is put back before any check).
local function selectWithMetrics(run, first, last, extra)
  local original = TelemetryRun.queryFrameStatistics
  TelemetryRun.queryFrameStatistics = function(...)
    local statistics = original(...)
    statistics = type(statistics) == "table" and statistics or {}
    statistics.metrics = extra
    return statistics
  end
  run.navigationState:setSelection(first, last)
  Probe.settle()
  TelemetryRun.queryFrameStatistics = original
end

local function currentRun()
  local runManager = Runs.clear()
  local run = runManager:addRun(Runs.make(3, {{frame = 2, type = "char", name = ".qvx.name", value = "heap.qvx"}}))
  runManager:updatePendingRuns()
  runManager:setCurrentRun(run.id)
  return runManager:currentRun()
end

return {
  {
    name = "the engine's statistics list no heap graph: both views stay empty",
    run = function()
      local panel = openTab()
      local run = currentRun()
      run.navigationState:setSelection(1, 3)
      Probe.settle()
      local statistics = TelemetryRun.queryFrameStatistics(run.id, 1, 3)
      Check.equal(type(statistics) == "table" and statistics.metrics or nil, nil, "no metrics list")
      Check.same(classRows(panel.buckets), {})
      Check.same(pathRows(panel.paths), {})
      Runs.clear()
    end,
  },
  {
    name = "classes counted once per object, biggest count first; a chosen class shows the paths to its objects",
    run = function()
      local panel = openTab()
      local run = currentRun()
      selectWithMetrics(run, 1, 2, metrics)
      local rows = classRows(panel.buckets)
      Check.equal(rows[1], "Sprite 100 2", "the biggest count first")
      table.sort(rows)
      Check.same(rows, {"<Internal object> 8 1", "List 0 1", "Sprite 100 2", "Stage 0 1"})
      Check.isTrue(clickClass(panel.buckets, "Sprite"), "the click reached the Sprite row")
      Check.isTrue(Waiting.on(function() return #pathRows(panel.paths) == 2 end), "paths shown")
      Check.same(pathRows(panel.paths), {"Sprite 4: [texture] <Internal object> 9",
        "Sprite 3: [?] List 2 | [first] Stage 1"}, "by size, descending")
      Check.isTrue(clickClass(panel.buckets, "<Internal object>"), "the click reached the internal-object row")
      Check.isTrue(Waiting.on(function() return #pathRows(panel.paths) == 1 end), "the internal object's paths")
      Check.same(pathRows(panel.paths), {"<Internal object> 9: [cache] List 2"})
      Runs.clear()
    end,
  },
}
