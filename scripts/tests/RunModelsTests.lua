-- Navigation state, run filter whitelist and telemetry metadata of a run.
local Check = require "tests.Check"
local NavigationState = require "model.NavigationState"
local RunFilter = require "model.RunFilter"
local TelemetryMetadata = require "model.TelemetryMetadata"

-- A navigation state over frames 1 to last with a view of capacity frames.
local function navigation(last, capacity)
  local state = NavigationState:new(-1)
  state:setSegmentCapacity(capacity or 0)
  state:setLastSegment(last)
  return state
end

local function selection(state)
  return {state.selectionStart, state.selectionEnd, state.selectionPivot}
end

-- A run of the metadata's kind: frames, telemetry and player versions and the settings it reported.
local function fakeRun(fields)
  local data = {numFrames = 10, numPackages = 0, telemetrySettings = {}, zq3 = true, currentSettings = {}}
  for key, value in pairs(fields) do
    data[key] = value
  end
  data.getTelemetryVersion = require("model.RunData").getTelemetryVersion
  return {runData = data}
end

local upTo3 = {majorVersion = 3, minorVersion = 2}

return {
  {
    name = "selections are clamped and ordered, and follow the run's end",
    run = function()
      local state = navigation(20, 5)
      state:setSelection(5, 2)
      Check.same(selection(state), {2, 5, 2})
      state:setSelection(-4, 99)
      Check.same(selection(state), {1, 20, 1})
      state:setLastSegment(25)
      Check.same(selection(state), {1, 25, 1}, "a selection of all frames grows")
      state:goToEnd()
      state:setLastSegment(30)
      Check.same(selection(state), {30, 30, 30}, "the last frame's selection follows")
      Check.same({state:getFrameRangeInView()}, {26, 30})
      state:setSelection(nil)
      Check.same(selection(state), {})
      local empty = navigation(0)
      empty:setSelection(1, 2)
      Check.same(selection(empty), {})
    end,
  },
  {
    name = "the view: positions stay inside the frames, autoScroll follows the end, the unrestricted range",
    run = function()
      local state = navigation(200, 30)
      Check.same({state.navigationPosition, state.autoScroll}, {171, true})
      Check.equal(state:setNavigationPosition(40), true)
      Check.same({state.navigationPosition, state.autoScroll}, {40, false})
      Check.equal(state:setNavigationPosition(40), false)
      state:scrollFrameIntoView(100)
      Check.same({state:getFrameRangeInView()}, {81, 110}, "ten frames inside the right edge")
      state:scrollFrameIntoView(50)
      Check.same({state:getFrameRangeInView()}, {40, 69}, "ten frames inside the left edge")
      state:scrollFrameIntoView(5)
      Check.same({state:getFrameRangeInView()}, {1, 30})
      state:setNavigationPosition(500)
      Check.same({state.navigationPosition, state.autoScroll}, {171, true}, "the view does not pass the end")
      local short = navigation(3, 10)
      Check.same({short:getFrameRangeInView()}, {1, 3})
      Check.same({short:getFrameRangeInView(false)}, {1, 10})
    end,
  },
  {
    name = "value scales",
    cases = {
      {slider = 0.5, middle = 1, scale = 0.5},
      {slider = 0.6, middle = 1, scale = 2},
      {slider = 0.5, middle = 0, scale = 0.5, name = "a middle of 0 is not kept"},
      {slider = 0.4, middle = 0.25, scale = 0.5},
    },
    run = function(case)
      local state = navigation(10)
      state:setSliderScaleAndValue("time", case.slider, case.middle)
      Check.isTrue(math.abs(state:getValueScale("time") - case.scale) < 1e-9, state:getValueScale("time"))
    end,
  },
  {
    name = "the find highlight moves through the panels with results and wraps both ways",
    run = function()
      local state = navigation(10)
      state:setPanelFindResults("a", {"a1", "a2"})
      state:setPanelFindResults("b", {})
      state:setPanelFindResults("c", {"c1"})
      Check.equal(state:getNumFindResults(), 3)
      local visited = {}
      for _ = 1, 4 do
        state:advanceHighlight()
        visited[#visited + 1] = select(2, state:getHighlight())
      end
      Check.same(visited, {"a1", "a2", "c1", "a1"})
      state:advanceHighlight(true)
      Check.equal(select(2, state:getHighlight()), "c1", "backwards from the first wraps to the last")
      state:setFindHighlight("a", 9)
      Check.equal(select(2, state:getHighlight()), "a2", "the index is clamped")
      state:clearPanelFindResults()
      Check.equal(state:getHighlight(), nil)
    end,
  },
  {
    name = "the whitelist keeps only the movies of the runs still listed",
    run = function()
      local filter = RunFilter:new()
      local function run(name)
        return {runData = {qvxName = name}}
      end
      filter:addToWhitelist(run("a.qvx"))
      filter:addToWhitelist(run("a.qvx"))
      filter:addToWhitelist(run("gone.qvx"))
      Check.same(filter.whitelistQvxNames, {"a.qvx", "gone.qvx"})
      local runs = PeliscaApp.runManager.runs
      PeliscaApp.runManager.runs = {run("a.qvx")}
      filter:refreshWhitelist()
      PeliscaApp.runManager.runs = runs
      Check.same(filter.whitelistQvxNames, {"a.qvx"})
      filter:removeFromWhitelist(run("a.qvx"))
      Check.isTrue(not filter:isInWhitelist(run("a.qvx")))
    end,
  },
  {
    name = "telemetry metadata problems by version and reported settings",
    cases = {
      {name = "no frames yet", feature = "sampler", run = {numFrames = 0}, problems = {}},
      {name = "old telemetry", feature = "detailedMetrics", run = {currentSettings = {majorVersion = 1, minorVersion = 6}},
        problems = {"Update to Vintar Player 11.4/Zarn 3.4 or newer."}},
      {name = "3.x without opting in", feature = "detailedMetrics", run = {currentSettings = upTo3},
        problems = {"Compile your application with the -advanced-telemetry option."}},
      {name = "2.x needs no opt-in", feature = "detailedMetrics", run = {currentSettings = {majorVersion = 2}},
        problems = {}},
      {name = "sampler not enabled, other machine", feature = "sampler",
        run = {currentSettings = upTo3, detailedMetricsStarted = true, zq3 = false},
        problems = {"Enable the \"Ombrel Sampler\" setting.", "Profile an application that uses Ombrel 3."}},
      {name = "sampler with packages", feature = "sampler", run = {numPackages = 2}, problems = {}},
      {name = "broken CPU player", feature = "cpuUsage",
        run = {hasCPUUsageData = true, playerVersionArray = {"11", "4", "402", "265"}}, problems = {
          "Timing is not accurate because of a bug in this version of Vintar Player/Zarn.",
          "Disable \"CPU Usage\" and start a new session, or update Vintar Player/Zarn."}},
      {name = "other CPU player", feature = "cpuUsage",
        run = {hasCPUUsageData = true, playerVersionArray = {"11", "4", "402", "266"}}, problems = {}},
      {name = "allocations on an old player", feature = "memoryAllocations",
        run = {currentSettings = {majorVersion = 2}, playerVersionArray = {"11", "6", "9", "9"}},
        problems = {"Update to Vintar Player 11.7/Zarn 3.7 or newer."}},
      {name = "allocations without a debugger", feature = "memoryAllocations",
        run = {currentSettings = {majorVersion = 2}, playerVersionArray = {"11", "7"}},
        problems = {"Use a debugger version of Vintar Player."}},
      {name = "allocations on Zarn, not enabled", feature = "memoryAllocations",
        run = {currentSettings = {majorVersion = 2}, playerVersionArray = {"12"}, isZarn = true},
        problems = {"Enable the \"Ombrel Memory Allocations\" setting."}},
      {name = "display list before 0.6", feature = "displayListDetails", run = {}, problems = {
        "Update to Vintar Player 11.4/Zarn 3.4 or newer."}},
      {name = "display list, not reported", feature = "displayListDetails",
        run = {currentSettings = {majorVersion = 2}}, problems = {"Enable the \"DisplayList Rendering Details\" setting."}},
      {name = "3D reported", feature = "quelt3dRecording",
        run = {currentSettings = {majorVersion = 2}, telemetrySettings = {Quelt3DCapture = true}}, problems = {}},
    },
    run = function(case)
      local metadata = TelemetryMetadata:new(fakeRun(case.run))
      Check.same(metadata["getProblems_" .. case.feature](metadata), case.problems)
    end,
  },
}
