-- Runs for the statistics tabs: frames of chosen durations, each filled by one timer span, with session values, made
-- current in the program's run manager; and the tabs opened over them.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local WorkspaceUtils = require "ui.WorkspaceUtils"

local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Runs = dofile(here .. "../../../../scripts/tests/Runs.lua")

local StatsFixture = {}

-- Metric tables keep one end time for the whole process: each run starts after the last, whichever file made it.
local shared = package.loaded["tavrelTests.statistics.clock"] or {clock = 500000000}
package.loaded["tavrelTests.statistics.clock"] = shared

local function value(valueType, name, v)
  return {{valueType = valueType, name = name}, {value = v}}
end

-- A run whose frame i lasts durations[i] microseconds, all of it in spans of the names given (a timer's by default)
-- sharing the frame equally; values as Runs.make takes them.
function StatsFixture.make(durations, values, spans)
  spans = spans or {".player.timer"}
  local byFrame = {}
  for _, v in ipairs(values or {}) do
    byFrame[v.frame] = byFrame[v.frame] or {}
    table.insert(byFrame[v.frame], v)
  end
  local metrics = {}
  for frame = 1, #durations + 1 do
    local duration = durations[frame] or 1000
    local clock = shared.clock
    metrics[#metrics + 1] = {name = ".enter", endTime = clock}
    metrics[#metrics + 1] = value("int", ".qvx.frame", frame)
    for _, v in ipairs(byFrame[frame + 1] or {}) do
      metrics[#metrics + 1] = value(v.type, v.name, v.value)
    end
    local share = math.floor(duration / #spans)
    for i, name in ipairs(spans) do
      metrics[#metrics + 1] = {name = name, span = share, endTime = clock + i * share}
    end
    shared.clock = clock + duration
  end
  shared.clock = shared.clock + 1000000
  return Telemetry.parseMetric(metrics)
end

-- The run made current, its frames read; the run. A run without a movie name gets one: the session filter drops
-- runs without.
function StatsFixture.current(durations, values, spans)
  local named = false
  for _, v in ipairs(values or {}) do
    named = named or v.name == ".qvx.name"
  end
  if not named then
    values = {{frame = 2, type = "char", name = ".qvx.name", value = "stats.qvx"}, unpack(values or {})}
  end
  local runManager = Runs.clear()
  local run = runManager:addRun(StatsFixture.make(durations, values, spans))
  runManager:updatePendingRuns()
  runManager:setCurrentRun(run.id)
  Check.isTrue(Waiting.on(function()
    return run.runData.numFrames == #durations and run.navigationState.lastSegment == #durations
  end), "the run's frames were read")
  return run
end

-- A control's top left corner in the window.
function StatsFixture.origin(control)
  return control:UI_LocalToGlobalPointF(require("vellam.PointF32").new(0, 0))
end

-- The tab of a statistics module shown; its panel.
function StatsFixture.open(module)
  local Panel = require("panels.statistics." .. module)
  WorkspaceUtils.jumpToTab(Panel.tabType)
  local panel = Waiting.on(function() return Panel.testInstance end)
  Check.isTrue(panel ~= nil, "the tab was made")
  Check.isTrue(Waiting.on(function() return panel.connected end), "the tab is connected")
  return panel
end

-- Frames first to last selected, and the Summary's values updated.
function StatsFixture.select(run, first, last)
  run.navigationState:setSelection(first, last)
  Harness.pump()
end

return StatsFixture
