-- The heap graph's model from stand-in metrics: edges, names and sizes; class buckets; the paths to a class.
local Check = require "tests.Check"
local Runs = require "tests.Runs"
local HeapGraphPanel = require "panels.memory.HeapGraphPanel"
local HeapGraphBucketView = require "panels.memory.HeapGraphBucketView"
local Paths = require "panels.memory.HeapGraphPathsToObjectView"

-- A stage holding a list and a sprite; the list holds the sprite too (without a field name) and an object of no
-- known class, which holds the sprite's texture.
local metrics = {
  {name = ".heapgraph.edge", value = "1,2,children"},
  {name = ".heapgraph.edge", value = "1,3,first"},
  {name = ".heapgraph.edge", value = "2,3"},
  {name = ".heapgraph.edge", value = "2,9,cache,old"},
  {name = ".heapgraph.edge", value = "9,4,texture"},
  {name = ".heapgraph.objectName", value = "1,Stage"},
  {name = ".heapgraph.objectName", value = "2,List"},
  {name = ".heapgraph.objectName", value = "3,Sprite"},
  {name = ".heapgraph.objectName", value = "4,Sprite"},
  {name = ".heapgraph.objectSize", value = "3,40"},
  {name = ".heapgraph.objectSize", value = "4,60"},
  {name = ".heapgraph.objectSize", value = "2,oops"},
  {name = ".player.timer", value = 12},
}

local function model()
  local print_ = print
  print = function() end
  local edges, names, sizes = HeapGraphPanel.parseMetrics(metrics)
  print = print_
  return edges, names, sizes
end

local function texts(roots, wanted)
  local list = {}
  for _, target in ipairs(Paths.targets(roots, wanted)) do
    local row = {Paths.displayName(target.data)}
    for _, back in ipairs(target.backEdges) do
      row[#row + 1] = Paths.rowText(back)
    end
    list[#list + 1] = table.concat(row, " | ")
  end
  table.sort(list)
  return list
end

return {
  {
    name = "edges of three parts keep the rest as the field, of two parts have none; sizes must be numbers",
    run = function()
      local edges, names, sizes = model()
      Check.same(edges, {{"1", "2", "children"}, {"1", "3", "first"}, {"2", "3"}, {"2", "9", "cache,old"},
        {"9", "4", "texture"}})
      Check.same(names, {["1"] = "Stage", ["2"] = "List", ["3"] = "Sprite", ["4"] = "Sprite"})
      Check.same(sizes, {["3"] = 40, ["4"] = 60})
    end,
  },
  {
    name = "each object counts once in its class's bucket; objects without a class share one",
    run = function()
      local buckets = HeapGraphBucketView.buckets(model())
      Check.same(buckets.Sprite, {name = "Sprite", count = 2, size = 100})
      Check.same(buckets.List, {name = "List", count = 1, size = 0})
      Check.same(buckets["<Internal object>"], {name = "<Internal object>", count = 1, size = 0})
    end,
  },
  {
    name = "the paths to a class list its objects with their referrers, \"[?]\" for a reference without a field",
    cases = {
      {class = "Sprite", expected = {"Sprite 3 | [first] Stage 1 | [?] List 2", "Sprite 4 | [texture] <Internal object> 9"}},
      {class = "<Internal object>", expected = {"<Internal object> 9 | [cache,old] List 2"}},
      {class = "Nothing", expected = {}},
    },
    run = function(case)
      local roots = Paths.buildGraph(model())
      Check.equal(#roots, 1, "the stage is the only root")
      Check.same(texts(roots, case.class), case.expected)
    end,
  },
  {
    name = "the panel reads the frame statistics' metrics list, and nothing without one",
    run = function()
      local runManager = Runs.clear()
      local run = runManager:addRun(Runs.make(2, {{frame = 2, type = "char", name = ".qvx.name", value = "movie.qvx"}}))
      runManager:updatePendingRuns()
      runManager:setCurrentRun(run.id)
      run.navigationState:setSelection(1, 2)
      Check.same({HeapGraphPanel.currentModel()}, {{}, {}, {}}, "the real statistics have no metrics list")
      local query = TelemetryRun.queryFrameStatistics
      local asked
      TelemetryRun.queryFrameStatistics = function(...) asked = {...} return {metrics = {metrics[3]}} end
      local edges = HeapGraphPanel.currentModel()
      TelemetryRun.queryFrameStatistics = query
      Check.same(asked, {run.id, 1, 2})
      Check.same(edges, {{"2", "3"}})
    end,
  },
}
