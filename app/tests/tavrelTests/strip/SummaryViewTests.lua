-- The session summary view over runs of the test's own: frames squeezed into pixel columns level by level, the
-- charts' lines, the navigation window's boxes, the mouse, keys and wheel moving the timeline, the chart menu, and
-- charts with no room or no chart at all.
local Check = require "tests.Check"
local Fixture = require "timeline.StripFixture"
local SessionSummaryView = require "panels.timeSeries.SessionSummaryView"
local Keyboard = require "qelui.Keyboard"
local KeyboardEvent = require "qelui.KeyboardEvent"
local MouseEvent = require "qelui.MouseEvent"
local RectF32 = require "vellam.RectF32"
local qc = require "qellua.qelcontrols"

local flags = {"timeEnabled", "cpuEnabled", "memoryEnabled", "gpuEnabled", "eventsEnabled"}

-- Sets the charts' preferences ({time = true, ...}) for the test; restored by the guard.
local function setCharts(on)
  for _, flag in ipairs(flags) do
    PeliscaApp.preferences:set("SessionSummary." .. flag, on[flag:gsub("Enabled$", "")] == true)
  end
end

local function guarded(body)
  return function(case)
    local views = {}
    local ok, problem = pcall(body, case, views)
    for _, view in ipairs(views) do
      view:disconnect()
    end
    Fixture.restore()
    for _, flag in ipairs(flags) do
      PeliscaApp.preferences:set("SessionSummary." .. flag, PeliscaApp.preferences:getDefault("SessionSummary." .. flag))
    end
    if not ok then
      error(problem, 0)
    end
  end
end

-- The aggregation levels of `count` frames as ranges: level k's record j covers its 2^(k-1) frames; levels above
-- the first with more than `limit` records are left out (no view reads them).
local function rangeLevels(count, limit)
  local levels = {setmetatable({}, {__index = function(_, n)
    if type(n) == "number" and n >= 1 and n <= count then
      return {first = n, last = n}
    end
  end})}
  local size, k = 2, 2
  while size <= count do
    local records = math.floor(count / size)
    local level = {}
    if records <= limit then
      for j = 1, records do
        level[j] = {first = (j - 1) * size + 1, last = j * size}
      end
    end
    levels[k] = level
    size, k = size * 2, k + 1
  end
  return levels
end

-- A view on a node of its own over `run` (nil: none), laid out in the rectangle.
local function newView(views, run, rect)
  Fixture.install(run)
  local parent = qc.NewSubView()
  parent:UI_SetLocalRectF(RectF32.new(0, 0, 400, 400))
  local view = SessionSummaryView.attach(parent)
  views[#views + 1] = view
  view.startCapturingGlobalMouseEvt = function() end
  view:handleResize(rect or RectF32.new(0, 0, 300, 100))
  return view
end

-- A fixture run of frames whose totals are given, with its aggregation pyramid of pairwise means.
local function chartRun(totals, capacity, fields)
  local frames = {}
  for i, total in ipairs(totals) do
    frames[i] = {time = {total = total, [1] = total / 2, [2] = total / 2}, cpu = {average = 5000},
      trackEvents = {[1] = 1, [2] = 3}}
  end
  local run = Fixture.run(frames, capacity, fields)
  local levels = {frames}
  local below = frames
  while #below >= 2 do
    local level = {}
    for j = 1, math.floor(#below / 2) do
      local a, b = below[2 * j - 1], below[2 * j]
      local total = (a.time.total + b.time.total) / 2
      level[j] = {time = {total = total, [1] = total / 2, [2] = total / 2}, cpu = {average = 5000},
        trackEvents = {[1] = 1, [2] = 3}}
    end
    levels[#levels + 1] = level
    below = level
  end
  run.runData.aggregatedFrames = levels
  return run
end

local function mouse(action, x, y, fields)
  local event = {action = MouseEvent["kMouseAction_" .. action], button = MouseEvent.kMouseButton_Left,
    position = {x = x, y = y or 50}, modKey = 0}
  for key, value in pairs(fields or {}) do
    event[key] = value
  end
  return MouseEvent.new(event)
end

local function key(code)
  return KeyboardEvent.new(KeyboardEvent.kKeyboardAction_Down, 0, code, 0, false)
end

-- The total lines of the time chart drawn at 300 x 100 (w = 296, h = 96): {x, top} per column.
local function totalLines(view)
  local record = Fixture.record(view)
  view:drawChart(record.context, view.timeChartView, "time", false)
  local totals = record.strokes[1]
  local lines = {}
  for _, line in ipairs(totals and totals.path.lines or {}) do
    lines[#lines + 1] = {x = line[1], top = line[4]}
  end
  return lines, record
end

return {
  {
    name = "every frame lands in one column, in order, at most two points a column",
    cases = {
      {name = "1,000 frames in 296 columns use level 2 and pairs", count = 1000, w = 296, level = 2, covered = 1000,
        columns = 296},
      {name = "fewer frames than columns: one a column from the left", count = 50, w = 296, level = 1, covered = 50,
        columns = 50},
      {name = "up to twice the columns stay single frames, paired", count = 400, w = 296, level = 1, covered = 400,
        columns = 296},
      {name = "twice the columns plus one go up a level", count = 593, w = 296, level = 2, covered = 592,
        columns = 296},
      {name = "100,000 frames: whole groups of 256", count = 100000, w = 296, level = 9, covered = 99840,
        columns = 296},
      {name = "a one-pixel chart", count = 3, w = 1, level = 2, covered = 2, columns = 1},
    },
    run = guarded(function(case, views)
      local run = Fixture.run({}, 10)
      run.runData.numFrames = case.count
      run.runData.aggregatedFrames = rangeLevels(case.count, 4 * case.w)
      local view = newView(views, run)
      local nextFrame, lastColumn, columns = 1, -1, 0
      view:forEachPixel(case.w, function(i, record, span)
        Check.isTrue(i > lastColumn and i < case.w, "column " .. i .. " in order and inside")
        Check.equal(record.first, nextFrame, "column " .. i .. " starts after the last")
        Check.equal(record.last - record.first + 1, span * 2 ^ (case.level - 1), "column " .. i .. "'s size")
        nextFrame, lastColumn, columns = record.last + 1, i, columns + 1
      end)
      Check.equal(nextFrame - 1, case.covered, "frames covered")
      Check.equal(columns, case.columns, "columns used")
    end),
  },
  {
    name = "charts with no room or no data draw nothing and end",
    cases = {
      {name = "w below 0", width = 3, height = 100},
      {name = "w of 0", width = 4, height = 100},
      {name = "h of 0", width = 300, height = 4},
      {name = "no frames", width = 300, height = 100, count = 0},
    },
    run = guarded(function(case, views)
      local run = chartRun({1000, 3000, 1000})
      run.runData.numFrames = case.count or run.runData.numFrames
      local view = newView(views, run, RectF32.new(0, 0, case.width, case.height))
      setCharts({time = true, cpu = true, events = true})
      run.runData.hasCPUUsageData = true
      view:handleResize()
      local record = Fixture.record(view)
      view:drawChart(record.context, view.timeChartView, "time", true)
      view:drawCPUChart(record.context)
      view:drawEventsChart(record.context)
      Check.equal(record.segments, 0, "no lines")
      Check.equal(#record.rects, 0, "no rectangles")
    end),
  },
  {
    name = "with no chart counted nothing is laid out and the wheel finds no chart",
    run = guarded(function(_, views)
      setCharts({})
      local view = newView(views, chartRun({1000, 3000}))
      Check.equal(view:getNumEnabled(), 0)
      view:handleResize(RectF32.new(0, 0, 300, 100))
      for _, id in ipairs({"timeChartView", "cpuChartView", "memoryChartView", "gpuChartView", "eventsChartView"}) do
        Check.equal(view[id]:UI_IsShown(), false, id)
      end
      Check.equal(view:chartAt(50), nil)
      view:handleMouseEvent(mouse("Wheel", 10, 50, {mouseWheelAxis = MouseEvent.kWheelAxis_Vertical,
        mouseWheelDelta = 5}))
    end),
  },
  {
    name = "columns show the frame, pair or group record's total; a record no longer held leaves its column empty",
    run = guarded(function(_, views)
      -- 400 frames in 296 columns: single frames alternating 1000 and 3000, pairs of both at their mean 2000.
      local totals = {}
      for i = 1, 400 do
        totals[i] = i % 2 == 1 and 1000 or 3000
      end
      local run = chartRun(totals)
      local view = newView(views, run)
      run.navigationState:setSliderScaleAndValue("time", 0.5, 5000)
      local scale = run.navigationState:getValueScale("time") * 96
      local expected = {}
      view:forEachPixel(296, function(i, record)
        expected[#expected + 1] = {x = i + 2.5, top = 96 - math.floor(record.time.total * scale) + 2}
      end)
      local lines = totalLines(view)
      Check.same(lines, expected)
      Check.equal(lines[1].top, 96 - math.floor(2000 * scale) + 2, "column 0 holds the pair 1-2")
      Check.equal(lines[2].top, 96 - math.floor(1000 * scale) + 2, "column 1 holds frame 3 alone")
      Check.equal(lines[3].top, 96 - math.floor(3000 * scale) + 2, "column 2 holds frame 4 alone")
      Check.equal(lines[4].top, 96 - math.floor(2000 * scale) + 2, "column 3 holds the pair 5-6")
      run.runData.aggregatedFrames[2][1] = nil
      view.cache.time = {entries = {}, size = 0}
      local without = totalLines(view)
      Check.equal(#without, #expected - 1, "one column fewer")
      Check.equal(without[1].x, 3.5, "column 0 left empty")
    end),
  },
  {
    name = "categories stack in their colours and a stack reaching past the top ends there",
    run = guarded(function(_, views)
      local run = chartRun({1000, 1000, 400000})
      local view = newView(views, run)
      -- 0.02 pixels a microsecond: 1000 us are 20 pixels high.
      run.navigationState:setSliderScaleAndValue("time", 0.5, 2400)
      local _, record = totalLines(view)
      local byColour = {}
      for _, stroke in ipairs(record.strokes) do
        byColour[stroke.colour] = stroke.path.lines
      end
      local red, blue = byColour[Fixture.colours.red], byColour[Fixture.colours.blue]
      Check.equal(#red, 3, "a red segment per frame")
      Check.equal(#blue, 2, "the tall frame's stack ended with its first category")
      Check.equal(red[1][2], 98, "from the chart's bottom")
      Check.equal(blue[1][2], red[1][4], "the second on the first")
    end),
  },
  {
    name = "the budget line from the left edge, record by record, and the CPU chart's core lines one a row",
    run = guarded(function(_, views)
      local totals = {}
      for i = 1, 20 do
        totals[i] = 1000
      end
      local run = chartRun(totals, 10, {
        framerates = {{startFrame = 1, endFrame = 11, framerate = 1000000 / 16666},
          {startFrame = 11, framerate = 1000000 / 33333}},
        cpuUsageScale = 1e15, hasCPUUsageData = true})
      local view = newView(views, run)
      run.navigationState:setSliderScaleAndValue("time", 0.5, 20000)
      local record = Fixture.record(view)
      view:drawChart(record.context, view.timeChartView, "time", true)
      local scale = run.navigationState:getValueScale("time") * 96
      local y1, y2 = math.floor(96 - 16666 * scale) + 2, math.floor(96 - 33333 * scale) + 2
      local rects = {}
      for i, r in ipairs(record.rects) do
        rects[i] = {r.left, r.top, r.width, r.height}
      end
      Check.same(rects, {{2, y1, 1, 1}, {3, y1, 9, 1}, {12, y2, 1, 1}, {13, y2, 9, 1}})
      setCharts({time = true, cpu = true})
      view:handleResize()
      record = Fixture.record(view)
      view:drawCPUChart(record.context)
      local lines = record.strokes[2].path.lines
      Check.isTrue(#lines > 1 and #lines <= 47, "one core line a pixel row at most, " .. #lines .. " drawn")
      Check.equal(record.bad, 0, "coordinates finite")
    end),
  },
  {
    name = "the navigation window marks the timeline's frames and the selection at least a pixel wide",
    cases = {
      {name = "fewer frames than pixels: one pixel a frame", count = 100, capacity = 30, position = 11,
        selection = {20, 24}, window = {12, 30}, selected = {21, 5}},
      {name = "a long run: one selected frame still one pixel", count = 10000, capacity = 49, position = 5001,
        selection = {7000, 7000}, window = {2 + 148, 2}, selected = {2 + math.floor(6999 * 296 / 10000), 1}},
    },
    run = guarded(function(case, views)
      local totals = {}
      for i = 1, case.count do
        totals[i] = 1000
      end
      local run = chartRun(totals, case.capacity)
      local view = newView(views, run)
      local state = run.navigationState
      state:setNavigationPosition(case.position, true)
      state:setSelection(case.selection[1], case.selection[2])
      local record = Fixture.record(view)
      view:drawNavigationWindow(record.context)
      local selection, window = record.rects[1], record.rects[6]
      Check.equal(selection.left, case.selected[1], "selection's fill")
      Check.equal(selection.width, case.selected[2], "selection's width")
      Check.equal(window.left, case.window[1], "window's fill left")
      if case.count < 296 then
        Check.equal(window.width, case.capacity, "as many pixels as the timeline shows frames")
      else
        Check.equal(window.width, math.ceil(case.capacity * 296 / case.count), "the window's width")
      end
    end),
  },
  {
    name = "pressing and dragging centre the timeline's view on the frame under the mouse",
    run = guarded(function(_, views)
      local totals = {}
      for i = 1, 3000 do
        totals[i] = 1000
      end
      local run = chartRun(totals, 100)
      local state = run.navigationState
      local view = newView(views, run)
      view:handleMouseEvent(mouse("Down", 0))
      Check.equal(state.navigationPosition, 1, "the far left gives frame 1")
      view:handleMouseEvent(mouse("Move", 150))
      Check.equal(state.navigationPosition, math.floor(3000 * 150.5 / 300 - 50), "centred under the mouse")
      view:handleMouseEvent(mouse("Up", 150))
      view:handleMouseEvent(mouse("Move", 10))
      Check.equal(state.navigationPosition, math.floor(3000 * 150.5 / 300 - 50), "no move after the button's up")
      state:setSelection(5, 5)
      Check.equal(view:handleKeyboardEvent(nil, key(Keyboard.kKey_Right)), true)
      Check.equal(state.navigationPosition, math.floor(3000 * 150.5 / 300 - 50) + 1, "Right scrolls a frame")
      Check.equal(view:handleKeyboardEvent(nil, key(Keyboard.kKey_Home)), true)
      Check.equal(state.navigationPosition, 1, "Home to the start")
      Check.same({state.selectionStart, state.selectionEnd}, {5, 5}, "keys leave the selection")
      Check.equal(view:handleKeyboardEvent(nil, key(Keyboard.kKey_None)), false)
    end),
  },
  {
    name = "the wheel rescales the chart under it, counting only the charts shown",
    run = guarded(function(_, views)
      setCharts({time = true, cpu = true, memory = true})
      local run = chartRun({1000, 2000})
      local view = newView(views, run)
      Check.equal(view:getNumEnabled(), 2, "no CPU data: CPU not counted")
      Check.equal(view.cpuChartView:UI_IsShown(), false)
      Check.equal(view.memoryChartView:UI_GetLocalRectF().height, 50, "two bands of 50")
      Check.equal(view:chartAt(70).kind, "memory", "the second band is memory's")
      view:handleMouseEvent(mouse("Wheel", 10, 70, {mouseWheelAxis = MouseEvent.kWheelAxis_Vertical,
        mouseWheelDelta = 10}))
      Check.isTrue(math.abs(run.navigationState.sliderValue.memory - 0.4) < 1e-9, "memory rescaled")
      Check.equal(run.navigationState.sliderValue.time, 0.5, "time left")
    end),
  },
  {
    name = "the menu lists the charts the run has, frame time checked and fixed; choosing toggles a preference",
    run = guarded(function(_, views)
      setCharts({time = true, memory = true})
      local view = newView(views, chartRun({1000}))
      local items = {}
      local menu = {}
      function menu:AppendItem(text, id) items[#items + 1] = {text = text, id = id, enabled = true} return #items end
      function menu:SetItemChecked(index, on) items[index].checked = on end
      function menu:SetItemEnabled(index, on) items[index].enabled = on end
      local helper = require("ui.OSMenuUtils").MenuHelper:new()
      view:populateFlyoutMenu(menu, helper)
      local texts = {}
      for i, item in ipairs(items) do
        texts[i] = item.text
      end
      Check.same(texts, {"Frame Time", "Memory", "Events"})
      Check.same({items[1].checked, items[1].enabled, items[2].checked, items[3].checked}, {true, false, true, false})
      helper:executeCommand(items[3].id)
      Check.equal(PeliscaApp.preferences:get("SessionSummary.eventsEnabled"), true)
      Check.equal(view:getNumEnabled(), 3, "the preference's notice counted the events chart")
    end),
  },
}
