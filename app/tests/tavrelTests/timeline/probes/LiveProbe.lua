-- A live run in the Frame Timeline: the newest frame stays at the right edge while frames come and when the window
-- grows by a column; the ruler's labels and the strips' titles are drawn, and the frame-time strip's tooltip names
-- the frame's total.
local Session = dofile(TEST_ROOT .. "session/probes/Session.lua")
local Check = require "tests.Check"

Probe.show("TimeSeries")
local runtime = Session.runtime("timeline.qvx")
runtime.frames(30)
Check.isTrue(Probe.waitRuns(1, 30), "the runtime became a run")
local run = PeliscaApp.runManager:currentRun()
local state = run.navigationState

local function newestAtRightEdge(count)
  Session.waitFor(count .. " frames", function() return state.lastSegment >= count end)
  local _, last = state:getFrameRangeInView(true)
  Check.equal(last, state.lastSegment, "the newest frame in view")
  Check.equal(state.navigationPosition, math.max(1, state.lastSegment - state.segmentCapacity + 1), "at the right edge")
end

-- A frame counts once the next one starts: 30 frames sent make 29.
newestAtRightEdge(29)
runtime.frames(400)
newestAtRightEdge(429)
-- A wider window: the frames that fit the tab's new width, the newest still at the right edge.
local panel = require("panels.timeSeries.TimeSeriesPanel").testInstance
local capacity = state.segmentCapacity
Check.isTrue(Probe.window(1400, 800), "resized")
local width = panel.activitySummaryView.chartView:UI_GetLocalRectF().width
Check.equal(state.segmentCapacity, math.floor((width - 1) / 6), "the capacity of the chart's width")
Check.isTrue(state.segmentCapacity > capacity, "more frames fit")
newestAtRightEdge(429)

PeliscaApp.preferences:set("RulerView.contentType", "frame")
local texts = Session.printed(Probe.texts, "TimeSeries")
Check.isTrue(texts:find("\ndrawn activity/selectionView Frame Time\n", 1, true) ~= nil, texts)
Check.isTrue(texts:find("\ndrawn ruler/rulerView 420\n", 1, true) ~= nil, texts)

-- The mouse at the bottom of the newest frame's column: its category and time, once the strip's timer refreshed it.
local first = state:getFrameRangeInView(true)
local x = (state.lastSegment - first) * 6 + 3
local strip = panel.activitySummaryView
local y = strip.height - 5
Probe.hover("activity/selectionView", x, y)
Session.waitFor("the tooltip's refresh", function() return not strip.mousePositionChanged end)
local tip = Session.printed(Probe.hover, "activity/selectionView", x, y)
Check.isTrue(tip:find("^tooltip activity/selectionView .+: ") ~= nil, tip)
runtime.stop()
print("probe done")
