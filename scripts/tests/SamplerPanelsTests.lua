-- The sampler and memory-allocation panels over stand-in queries: which runs have trees, the queries' arguments and
-- their reuse, the sampler filter, data quality, column titles and cells, header figures, garbage collection.
local Check = require "tests.Check"
local Runs = require "tests.Runs"
local SamplerPanel = require "panels.callTree.SamplerPanel"
local MemoryAllocationsPanel = require "panels.callTree.MemoryAllocationsPanel"
local SamplerHealth = require "panels.callTree.SamplerHealth"

-- A current run of two frames, frame 1 selected, with the run-data fields given.
local function currentRun(data)
  local runManager = Runs.clear()
  local run = runManager:addRun(Runs.make(2, {{frame = 2, type = "char", name = ".qvx.name", value = "movie.qvx"}}))
  runManager:updatePendingRuns()
  runManager:setCurrentRun(run.id)
  run.navigationState:setSelection(1, 1)
  for key, value in pairs(data or {}) do
    run.runData[key] = value
  end
  return run
end

-- Replaces TelemetryRun[name] while f runs with one that records its arguments and answers a new tree each call.
local function withQuery(name, f)
  local calls = {}
  local original = TelemetryRun[name]
  TelemetryRun[name] = function(...)
    calls[#calls + 1] = {...}
    return {serial = #calls, getRootNode = function() return {count = 1} end}, {medianInterval = 1000}
  end
  local ok, failure = pcall(f, calls)
  TelemetryRun[name] = original
  if not ok then
    error(failure, 0)
  end
end

-- Sets preferences for the length of f.
local function withPreferences(values, f)
  local preferences = PeliscaApp.preferences
  local old = {}
  for key, value in pairs(values) do
    old[key] = preferences:get(key)
    preferences:set(key, value, true)
  end
  local ok, failure = pcall(f)
  for key, value in pairs(old) do
    preferences:set(key, value, true)
  end
  if not ok then
    error(failure, 0)
  end
end

local function text(segments)
  local parts = {}
  for i, segment in ipairs(segments) do
    parts[i] = segment[1]
  end
  return table.concat(parts)
end

return {
  {
    name = "data quality by sample count and run: the first matching case wins",
    cases = {
      {count = nil, status = nil},
      {count = 0, status = "healthMedium", message = "does not contain any samples"},
      {count = 1, status = "healthBad", message = "very few samples (1)"},
      {count = 24, status = "healthBad", message = "very few samples (24)"},
      {count = 25, status = "healthMedium", message = "contains 25 samples, so function times may not"},
      {count = 99, status = "healthMedium", message = "contains 99 samples, so"},
      {count = 100, status = "healthGood", message = "The selection contains 100 samples."},
      {count = 500, data = {isDebugPlayerBuild = true}, status = "healthBad", message = "debug build of the Vintar",
        second = "The selection contains 500 samples."},
      {count = 500, data = {isDebugQvx = true}, status = "healthBad", message = "running a debug QVX"},
      {count = 500, data = {quelt3DRecordingEnabled = true}, status = "healthGood"},
      {count = 500, data = {quelt3DRecordingEnabled = true, hasQuelt3DStatistics = true}, status = "healthBad",
        message = "high overhead"},
      {count = 0, data = {isDebugQvx = true}, status = "healthBad", second = "The selection contains 0 samples."},
    },
    run = function(case)
      local root = case.count and {count = case.count} or {}
      local status, messages = SamplerHealth.status(root, case.data or {})
      Check.equal(status, case.status)
      if case.message then
        Check.isTrue(messages[1]:find(case.message, 1, true), messages[1])
      end
      if case.second then
        Check.equal(messages[2], case.second)
      end
      Check.same({SamplerHealth.status(nil, {})}, {nil, {}}, "no tree")
    end,
  },
  {
    name = "the face's hit test is the circle, not its box",
    cases = {{7, 7, true}, {0, 7, true}, {14, 7, true}, {1, 1, false}, {13, 13, false}},
    run = function(case)
      Check.equal(SamplerHealth.isOver(case[1], case[2], 14, 14), case[3])
    end,
  },
  {
    name = "the sampler queries only script-3 and browser runs with a working sampler",
    cases = {
      {data = {zq3 = false}, queried = false},
      {data = {zq3 = true}, queried = true},
      {data = {zq3 = false}, documentType = "webkit", queried = true},
      {data = {zq3 = true, samplerUnavailable = true}, queried = false},
      {data = {zq3 = true, samplerDisabled = true}, queried = false},
    },
    run = function(case)
      local run = currentRun(case.data)
      run.documentType = case.documentType
      withQuery("querySamplesForFrame", function(calls)
        local tree = SamplerPanel:new():getTree(run.id, 1, 2)
        Check.equal(tree ~= nil, case.queried)
        Check.equal(#calls, case.queried and 1 or 0)
      end)
    end,
  },
  {
    name = "the sampler's tree follows orientation and filter, is reused while they stay, and names the activity",
    run = function()
      local run = currentRun({zq3 = true})
      withQuery("querySamplesForFrame", function(calls)
        local panel = SamplerPanel:new()
        local first = panel:getTree(run.id, 1, 2)
        Check.same(calls[1], {run.id, 1, 2, nil, false, true}, "no filter, top-down, with callers")
        Check.equal(panel:getTree(run.id, 1, 2), first, "reused")
        Check.same(run.samplerPanelState.samplerStats, {medianInterval = 1000}, "the statistics are kept")
        panel.inverted = true
        panel:getTree(run.id, 1, 2)
        Check.same(calls[2], {run.id, 1, 2, nil, true, true}, "bottom-up")
        local filter = {panel = "summary", filterMetric = ".player.timer"}
        run.navigationState.samplerFilter = filter
        panel.filterMetric = nil
        panel:getTree(run.id, 1, 2)
        Check.equal(calls[3][4], filter, "the filter goes to the query")
        Check.equal(panel.filterMetric, ".player.timer", "and its activity to the label")
        run.navigationState.samplerFilter = {panel = "summary", filterMetric = ".player.timer"}
        panel:getTree(run.id, 1, 2)
        Check.equal(#calls, 4, "another filter object queries again")
        run.navigationState.samplerFilter = nil
        panel:getTree(run.id, 1, 2)
        Check.same({#calls, calls[5][4]}, {5, nil}, "dropping the filter queries again")
        panel:removeFilter()
        Check.same(run.navigationState.samplerFilter, {panel = "sampler"})
      end)
    end,
  },
  {
    name = "bottom-up titles the total column Contribution; the header names sampled and total time",
    run = function()
      withPreferences({timeUnits = "micros"}, function()
        local FormatUtils = require "util.FormatUtils"
        local unit = FormatUtils.unitToDisplayString("micros")
        local panel = SamplerPanel:new()
        Check.equal(panel.totalTimeCol:getDisplayName(), "Total Time (" .. unit .. ")")
        panel.inverted = true
        Check.equal(panel.totalTimeCol:getDisplayName(), "Contribution (" .. unit .. ")")
        Check.equal(panel.ownTimeCol:getDisplayName(), "Self Time (" .. unit .. ")")
        local segments = panel:calculateHeaderTimeText({ownTime = 1500, cumulativeTime = 4000})
        Check.equal(text(segments), "Sampled Time:  Ombrel 3  " .. FormatUtils.numberToUnitString(1500, true, "time", 0)
          .. "  Total  " .. FormatUtils.numberToUnitString(4000, true, "time", 0))
        Check.same({segments[1][2], segments[2][2], segments[4][2]}, {nil, true, true}, "values in the text colour")
      end)
    end,
  },
  {
    name = "memory allocations query with the orientation, the collected-objects filter and the query type",
    cases = {
      {prefs = {}, args = {false, false, true, false}},
      {prefs = {inversionState = "bottomFunctions"}, args = {true, false, true, false}},
      {prefs = {inversionState = "bottomObjects", filterGCedObjects = false}, args = {true, true, false, false}},
      {prefs = {queryType = "deallocations"}, args = {false, false, true, true}},
    },
    run = function(case)
      local run = currentRun({zq3 = true})
      local values = {["Tree.memoryallocations.inversionState"] = "top",
        ["Tree.memoryallocations.filterGCedObjects"] = true, ["Tree.memoryallocations.queryType"] = "allocations"}
      for key, value in pairs(case.prefs) do
        values["Tree.memoryallocations." .. key] = value
      end
      withPreferences(values, function()
        withQuery("queryMemorySamplesForFrame", function(calls)
          local panel = MemoryAllocationsPanel:new()
          panel:loadPanelPreferences()
          local tree = panel:getTree(run.id, 1, 2)
          Check.same(calls[1], {run.id, 1, 2, nil, unpack(case.args)})
          Check.equal(panel:getTree(run.id, 1, 2), tree, "reused")
          run.runData.zq3 = false
          Check.equal(panel:getTree(run.id, 1, 2), nil, "no tree without script 3")
        end)
      end)
    end,
  },
  {
    name = "a preference change reports whether the memory tree must be remade",
    run = function()
      withPreferences({["Tree.memoryallocations.inversionState"] = "top",
        ["Tree.memoryallocations.queryType"] = "allocations"}, function()
        local panel = MemoryAllocationsPanel:new()
        panel:loadPanelPreferences()
        Check.equal(panel:loadPanelPreferences(), false, "nothing changed")
        PeliscaApp.preferences:set("Tree.memoryallocations.inversionState", "bottomObjects", true)
        Check.equal(panel:loadPanelPreferences(), true)
        Check.same({panel.inverted, panel.invertedObjects, panel:inversionIndex()}, {true, true, 3})
        PeliscaApp.preferences:set("Tree.memoryallocations.queryType", "deallocations", true)
        Check.equal(panel:loadPanelPreferences(), true)
        Check.equal(panel.allocationsCol:getDisplayName(), "Deallocations")
        Check.equal(text(panel:calculateHeaderTimeText({cumulativeAllocations = 12345, cumulativeBytes = 2048})),
          "Tracked Deallocations  12,345  Tracked Memory  "
          .. require("util.FormatUtils").numberToUnitString(2048, true, "memory", 0))
      end)
    end,
  },
  {
    name = "memory cells: user strings without numbers unless script functions; contributions while inverted",
    cases = {
      {name = ".sampler.userstring.label", expected = {nil, nil}},
      {name = ".sampler.userstring.label", zq = true, expected = {"3\t30%", "2,048"}},
      {name = "Widget", expected = {"3\t30%", "2,048"}},
      {name = "Widget", inverted = true, parent = 1, expected = {nil, nil}},
      {name = "Widget", inverted = true, parent = 2, expected = {"3\t30%", "2,048"}},
    },
    run = function(case)
      withPreferences({memoryUnits = "bytes"}, function()
        local panel = MemoryAllocationsPanel:new()
        panel.inverted = case.inverted or false
        panel.callTreeRoot = {cumulativeAllocations = 10, cumulativeBytes = 4096}
        local node = {functionName = case.name, isZQFunction = case.zq or false, parentId = case.parent or 2,
          count = 1, cumulativeAllocations = 3, cumulativeBytes = 2048}
        local allocations = panel.allocationsCol:getCellTextAndColor(node)
        local bytes = panel.bytesCol:getCellTextAndColor(node)
        Check.same({allocations, bytes and bytes:match("^[^\t]*")}, case.expected)
      end)
    end,
  },
  {
    name = "the garbage-collection button asks only a live runtime",
    run = function()
      local run = currentRun({zq3 = true})
      local sent = {}
      local original = TelemetryRun.sendTargetCommand
      TelemetryRun.sendTargetCommand = function(...) sent[#sent + 1] = {...} end
      run.isStopped = false
      local panel = MemoryAllocationsPanel:new()
      local live = panel:canCollectGarbage()
      panel:collectGarbage()
      run.isStopped = true
      local stopped = panel:canCollectGarbage()
      panel:collectGarbage()
      Runs.clear()
      local none = panel:canCollectGarbage()
      panel:collectGarbage()
      TelemetryRun.sendTargetCommand = original
      Check.same({live, stopped, none}, {true, false, false})
      Check.same(sent, {{run.id, ".player.gc"}})
    end,
  },
  {
    name = "sort constants go to the columns' positions in the header",
    run = function()
      local panel = MemoryAllocationsPanel:new()
      panel.allocationsCol.id, panel.functionCol.id = 11, 10
      local given
      panel.callTree = {kFunctionSort = 1, kTotalAllocationsSort = 7, kTotalBytesSort = 9,
        setColumnSortMethods = function(_, methods) given = methods end}
      panel.treeDisplay = {}
      panel.headerDisplay = {GetCountOfColumns = function() return 2 end,
        GetIndexOfColumn = function(_, id) return id - 9 end}
      panel:updateSortingTable()
      Check.same(given, {1, 7})
    end,
  },
}
