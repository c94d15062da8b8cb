-- The Frame Timeline over a capture given on the command line, for the timeline probe test: prints what the test
-- compares with telemetry-script's queries of the same capture.
--   "client W H", "view FIRST LAST POSITION HEIGHT", "rect ID L T W H", "colour NAME R G B" per top-level time
--   category and "background R G B"; "selected A B" and the window grabbed to $TIMELINE_PROBE_PICTURE; "hover FRAME"
--   before each "tooltip ..." of the strips; "ruler frame" and "ruler time" before the ruler's drawn labels;
--   "keys CLICKED START END" after a click on a column and the Right key; "button ID STATE L T W H" of the selection
--   bar's visible buttons.
local Check = require "tests.Check"
local UIColors = require "ui.UIColors"

local picture = os.getenv("TIMELINE_PROBE_PICTURE") or ((os.getenv("TMPDIR") or "/tmp") .. "/timeline-probe.png")

local function waitFor(what, condition)
  local deadline = Harness.now() + 20
  while not condition() do
    if Harness.now() > deadline then
      error("no " .. what .. " within 20 s", 2)
    end
    Harness.pump()
  end
  Probe.settle()
end

local function rgb(colour)
  local function byte(value)
    return math.floor(value * 255 + 0.5)
  end
  return string.format("%d %d %d", byte(colour.red), byte(colour.green), byte(colour.blue))
end

Check.isTrue(Probe.window(1400, 900), "resized")
Probe.line("client 1400 900")
Check.isTrue(Probe.waitRuns(1, 30), "the capture became a run")
Probe.show("TimeSeries")
local panel = require("panels.timeSeries.TimeSeriesPanel").testInstance
local run = PeliscaApp.runManager:currentRun()
local state = run.navigationState
waitFor("frames", function() return run.runData.numFrames > 0 and state.lastSegment == run.runData.numFrames end)

-- The CPU strip through its button of the selection bar, so that a grab shows one strip on and another off.
local bar = panel.selectionBar
Check.isTrue(Harness.click(bar.options.cpu.button, 8, 8), "the click reached the CPU button")
waitFor("the CPU strip", function() return panel:isShown("cpu") end)
for index, option in ipairs(bar.options) do
  if option.isVisible() then
    local left, top, width, height = Harness.clientRect(option.button)
    Probe.line(string.format("button %s %s %g %g %g %g", option.id, bar:buttonState(index), left, top, width, height))
  end
end

-- The newest frames in view, so that no column shows in part at the right edge.
state:goToEnd()
Probe.settle()
local strip = panel.activitySummaryView
local first, last = state:getFrameRangeInView(true)
Check.equal(last, state.lastSegment, "the newest frame at the right edge")
Probe.line(string.format("view %d %d %d %d", first, last, state.navigationPosition, strip.height))
Probe.rect("activity/chartView")
local categories = run.categories.time
for i = 1, categories:numValues() do
  local category = categories:getValue(i)
  if type(category) == "table" and category.parent == nil and category.group ~= "inactive" then
    Probe.line(string.format("colour %s\t%s", category.name, rgb(category.color)))
  end
end
Probe.line("background " .. rgb(UIColors.emptyBackground))

-- A band of selected columns in the middle of the view, grabbed.
local a, b = last - 12, last - 8
Probe.select(a, b)
Probe.line(string.format("selected %d %d", a, b))
Check.isTrue(Harness.grab(picture), "grabbed")

-- The tooltip at a point of a strip's selection view, once the strip's timer took the mouse's place.
local function hover(view, frameStrip, frame, x, y)
  Probe.line("hover " .. frame)
  Probe.hover(view, x, y)
  waitFor("the tooltip's refresh", function() return not frameStrip.mousePositionChanged end)
  Probe.hover(view, x, y)
end

-- Each frame's segments from the bottom: a point inside each one at least 3 pixels high.
local function segmentPoints(frame)
  local chart = strip:chartData(strip.frames[frame].time)
  local points = {}
  strip:walkStack(chart, {visible = {}, dynamicVisible = {}}, function(_, _, _, bottom, top)
    local y0, y1 = strip:modelToScreenY(bottom), top and strip:modelToScreenY(top) or 0
    if y0 - y1 >= 3 then
      points[#points + 1] = math.floor((y0 + y1) / 2)
    end
  end)
  return points
end

for _, frame in ipairs({last - 10, last - 3, last}) do
  local x = strip:modelToScreenX(frame, "center")
  for _, y in ipairs(segmentPoints(frame)) do
    hover("activity/selectionView", strip, frame, x, y)
  end
end
-- The budget line of the movie's frame rate.
local budget = require("model.FrameRates").frameBudget(run.runData.framerates[#run.runData.framerates])
if budget then
  hover("activity/selectionView", strip, last - 5, strip:modelToScreenX(last - 5, "center"),
    strip:modelToScreenY(budget) + 2)
end

local cpu = panel.cpuSummaryView
hover("cpu/selectionView", cpu, last - 2, cpu:modelToScreenX(last - 2, "center"), math.floor(cpu.height * 3 / 4) + 1)
local events = panel.eventSummaryView
for frame = last, last - 6, -1 do
  local x = events:modelToScreenX(frame, "center")
  hover("event/selectionView", events, frame, x, events:trackToScreenY(1, "middle"))
end
hover("event/trackLabels", events, last, 8, events:trackToScreenY(1, "middle"))

-- The ruler's content through its menu: frame numbers, then real time.
local ruler = panel.rulerView
local DefaultResponder = dofile(TEST_ROOT .. "lua/DefaultResponder.lua")
for _, choice in ipairs({{"Frames", "frame"}, {"Real Time", "time"}}) do
  Harness.respond(function(d)
    for _, item in ipairs(d.items or {}) do
      if item.text == choice[1] then
        return item.id
      end
    end
  end)
  Check.isTrue(Harness.click(ruler.selectionView, 20, 5, 0, "right"), "the click reached the ruler")
  DefaultResponder.reset(Harness)
  waitFor("the ruler's " .. choice[2], function() return ruler.contentType == choice[2] end)
  Probe.line("ruler " .. choice[2])
  Probe.texts("TimeSeries")
end

-- A click on a column selects its frame and gives the tab the keys; Right moves the selection on.
local column = last - 20
Check.isTrue(Harness.click(strip.selectionView, strip:modelToScreenX(column, "center"), 20),
  "the click reached the strip")
waitFor("the clicked frame", function() return state.selectionStart == column and state.selectionEnd == column end)
Check.isTrue(Harness.key("Right"), "a window took the key")
waitFor("the moved selection", function() return state.selectionStart == column + 1 end)
Probe.line(string.format("keys %d %d %d", column, state.selectionStart, state.selectionEnd))
print("probe done")
