-- The movie's frame rate in every view that shows it, over a runtime's capture and a trace file the program opens:
-- Session Info, the Summary's target and budget, the timeline's budget line and its tooltip, and the session strip's
-- budget line, each line in the window's pixels where a frame of one budget ends.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Probe = require "lua.Probe"
local FormatUtils = require "util.FormatUtils"
local WorkspaceUtils = require "ui.WorkspaceUtils"

local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local StatsFixture = dofile(here .. "StatsFixture.lua")
local Runs = dofile(here .. "../../../../scripts/tests/Runs.lua")

local folder = os.getenv("TMPDIR") or "/tmp"
local clientWidth, clientHeight = 1400, 900

-- A runtime's capture of 40 frames of 33,333 us, the movie requesting that interval (30 frames a second), recorded
-- as runtimes record it.
local function runtimeRun()
  local durations = {}
  for i = 1, 40 do
    durations[i] = 33333
  end
  return StatsFixture.current(durations, {{frame = 2, type = "int", name = ".qvx.rate", value = 33333}})
end

-- A trace file of one thread busy for half a second, opened as File > Open does: its loader records the rate of its
-- frames, 60 a second.
local function traceRun()
  local path = folder .. "/frame-rate.trace"
  local file = io.open(path, "wb") or error("cannot write " .. path)
  file:write('{"traceEvents":[{"pid":5,"tid":1,"ts":0,"ph":"M","name":"thread_name","args":{"name":"Main"}},',
    '{"pid":5,"tid":1,"ts":0,"ph":"B","name":"Work"},{"pid":5,"tid":1,"ts":500000,"ph":"E","name":"Work"}]}')
  file:close()
  Runs.clear()
  Check.isTrue(Probe.open(path), "the trace opened")
  local run
  Check.isTrue(Waiting.on(function()
    run = PeliscaApp.runManager:currentRun()
    return run and run.runData.numFrames > 20 and run.navigationState.lastSegment == run.runData.numFrames
  end), "the trace's frames were read")
  return run
end

local function isBackground(pixel, background)
  for i = 1, 3 do
    if math.abs(pixel[i] - background[i]) > 2 then
      return false
    end
  end
  return true
end

-- The budget line's red over the panels' dark colours.
local function isLine(pixel)
  return pixel[1] > 150 and pixel[1] > pixel[2] + 100 and pixel[1] > pixel[3] + 100
end

-- The node's pixels as the window shows them: a getter of {r, g, b} by the node's local x and y.
local function shownPixels(node, name)
  Probe.settle()
  local left, top, width, height = Harness.clientRect(node)
  Check.isTrue(left ~= nil, "the view shows")
  local path = folder .. "/" .. name .. ".png"
  Check.isTrue(Harness.grab(path, node), "grabbed")
  local reader = io.popen(string.format("python3 '%sfoundation/pixels.py' '%s'", TEST_ROOT, path))
  local imageWidth, imageHeight = reader:read("*n", "*n")
  reader:read("*l")
  local x0, y0 = left + imageWidth - clientWidth, top + imageHeight - clientHeight
  local pixels, index = {}, 0
  for line in reader:lines() do
    local x, y = index % imageWidth - x0, math.floor(index / imageWidth) - y0
    if x >= 0 and x < width and y >= 0 and y < height then
      local pixel = {}
      for value in line:gmatch("%d+") do
        pixel[#pixel + 1] = tonumber(value)
      end
      pixels[y * width + x] = pixel
    end
    index = index + 1
  end
  reader:close()
  os.remove(path)
  return function(x, y)
    return pixels[math.floor(y) * width + math.floor(x)]
  end, width, height
end

-- In column x from the top, below the border: the first and the last row of the budget line, and the first row of
-- anything else drawn on the background the column starts with.
local function lineAndBarTop(pixel, x, height)
  local background = pixel(x, 2)
  local first, last, barTop
  for y = 2, height - 2 do
    local p = pixel(x, y)
    if isLine(p) then
      first, last = first or y, y
    elseif not barTop and not isBackground(p, background) then
      barTop = y
    end
  end
  return first, last, barTop
end

-- The line lies over the top of the bar of a frame of one budget: the bar's top under it or right below.
local function checkLineOnBar(pixel, x, height, view)
  local first, last, barTop = lineAndBarTop(pixel, x, height)
  Check.isTrue(first and barTop and first <= barTop and barTop <= last + 1,
    string.format("%s: the line from %s to %s, the bar of a frame of one budget from %s", view, first, last, barTop))
end

-- The tooltip of the strip's selection view at (x, y), once the strip's timer took the mouse's place.
local function toolTipAt(strip, x, y)
  Harness.move(strip.selectionView, x, y)
  Check.isTrue(Waiting.on(function() return not strip.mousePositionChanged end), "the tooltip's refresh")
  Probe.settle()
  return Harness.toolTipAt(strip.selectionView, x, y)
end

local function checkSessionInfo(case)
  local panel = StatsFixture.open("SessionStatsPanel")
  local rows = PeliscaApp.runManager.categories.sessionStats
  local row
  for i = 1, rows:numValues() do
    row = row or (rows:getValue(i).name == "Initial Framerate" and i)
  end
  Check.isTrue(row, "the rate row")
  Check.isTrue(Waiting.on(function() return panel:getText(row)[1][1] ~= "-" end), "the rate row read")
  Check.same(panel:getText(row), {{case.fps}}, "Session Info")
end

local function checkSummary(case, run)
  PeliscaApp.preferences:set("FrameStats.timeSummary", "average")
  local panel = StatsFixture.open("FrameStatsPanel")
  StatsFixture.select(run, 3, 7)
  Check.equal(require("panels.statistics.FrameStatsPanel").rateText(panel.targetFramesPerSecond), case.fps, "target")
  local _, budget = panel:budgetTexts()
  local ending = " of budget " .. FormatUtils.numberToUnitString(case.budget, true, "time")
  Check.equal(budget:sub(-#ending), ending, "the budget: " .. budget)
  if case.percent then
    Check.equal(budget:sub(1, #case.percent), case.percent, budget)
  end
  PeliscaApp.preferences:set("FrameStats.timeSummary", "total")
end

local function checkTimeline(case, run)
  WorkspaceUtils.jumpToTab("TimeSeries")
  local timeline = Waiting.on(function() return require("panels.timeSeries.TimeSeriesPanel").testInstance end)
  local strip = timeline.activitySummaryView
  Check.isTrue(Waiting.on(function() return strip.connected and strip.currentRun == run end), "the timeline shows")
  local state = run.navigationState
  state:goToEnd()
  local frame = state.lastSegment - 3
  local x = strip:modelToScreenX(frame, "center")
  local y = strip:modelToScreenY(case.budget) + 2
  Check.equal(toolTipAt(strip, x, y), "Budget: " .. case.fps .. " = " ..
    FormatUtils.numberToUnitString(case.budget, false, "time") .. " " .. FormatUtils.unitToDisplayString() .. "/frame")
  local pixel, _, height = shownPixels(strip.chartView, "timeline-" .. case.fps:sub(1, 2))
  checkLineOnBar(pixel, x, height, "the timeline")
end

local function checkStrip(case)
  local view = require("panels.config.SessionSummaryPanel").instance.sessionSummaryView
  local pixel, _, height = shownPixels(view.timeChartView, "strip-" .. case.fps:sub(1, 2))
  checkLineOnBar(pixel, 2 + 10, height, "the strip")
end

return {
  {
    name = "each view shows the movie's rate and its frame budget; the lines stand where a frame of one budget ends",
    cases = {
      {name = "a runtime's capture at 30 fps", make = runtimeRun, fps = "30.0 fps", budget = 33333,
        percent = "100% "},
      {name = "a trace file at 60 fps", make = traceRun, fps = "60.0 fps", budget = 16666},
    },
    run = function(case)
      Check.isTrue(Probe.window(clientWidth, clientHeight), "resized")
      local run = case.make()
      checkSessionInfo(case)
      checkSummary(case, run)
      checkTimeline(case, run)
      checkStrip(case)
    end,
  },
}
