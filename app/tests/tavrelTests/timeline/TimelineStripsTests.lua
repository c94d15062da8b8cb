-- The timeline's strips over a run of the test's own: frames to pixels, selection by mouse and keys, drag
-- scrolling on the strip's timer, tooltips, the ruler's ticks and handles, the charts' scales and what a hostile
-- run costs a draw.
local Check = require "tests.Check"
local Fixture = require "timeline.StripFixture"
local ActivitySummaryView = require "panels.timeSeries.ActivitySummaryView"
local CPUSummaryView = require "panels.timeSeries.CPUSummaryView"
local EventSummaryView = require "panels.timeSeries.EventSummaryView"
local NavigationScrollView = require "panels.timeSeries.NavigationScrollView"
local RulerView = require "panels.timeSeries.RulerView"
local TimeSeriesPanel = require "panels.timeSeries.TimeSeriesPanel"
local Keyboard = require "qelui.Keyboard"
local KeyboardEvent = require "qelui.KeyboardEvent"
local MouseEvent = require "qelui.MouseEvent"
local RectF32 = require "vellam.RectF32"

local width, height = 300, 100

-- A strip made by `make(tab)` over a run of `count` frames of 20 ms (or the frames given), laid out 300 pixels wide
-- and `stripHeight` (100) high.
local function setUp(make, count, frames, fields, stripHeight)
  frames = frames or Fixture.frames((function()
    local durations = {}
    for i = 1, count or 100 do
      durations[i] = 20000
    end
    return durations
  end)())
  local run = #frames > 0 and Fixture.run(frames, math.floor((width - 1) / 6), fields) or nil
  local manager = Fixture.install(run)
  local tab = Fixture.tabPanel()
  local strip = make(tab)
  local main = RectF32.new(0, 0, width, stripHeight or height)
  if strip.rulerView or strip.navigator then
    strip:handleResize(main)
  else
    strip:handleResize(RectF32.new(0, 0, 17, main.height), main)
  end
  strip.startCapturingGlobalMouseEvt = function() end
  strip:connect()
  strip:handleModelChanged()
  return strip, run, manager, tab
end

local function timeStrip(tab)
  return ActivitySummaryView.create("time", tab)
end

local function guarded(body)
  return function(case)
    local ok, problem = pcall(body, case)
    Fixture.restore()
    if not ok then
      error(problem, 0)
    end
  end
end

local function mouse(action, x, modKey, button, y)
  return MouseEvent.new({action = MouseEvent["kMouseAction_" .. action], button = button or MouseEvent.kMouseButton_Left,
    position = {x = x, y = y or 50}, modKey = modKey or 0})
end

local function key(code, modKey)
  return KeyboardEvent.new(KeyboardEvent.kKeyboardAction_Down, 0, code, modKey or 0, false)
end

local function selection(state)
  return {state.selectionStart, state.selectionEnd, state.selectionPivot}
end

local cmd, shift, option = Keyboard.modkey_CMD, Keyboard.modkey_SHIFT, Keyboard.modkey_OPTION

return {
  {
    name = "frames map onto 6-pixel columns from the view's first frame",
    run = guarded(function()
      local strip, run = setUp(timeStrip)
      run.navigationState:setNavigationPosition(1, true)
      Check.equal(strip:modelToScreenX(1, "start"), 1)
      Check.equal(strip:modelToScreenX(1, "end"), 6)
      Check.equal(strip:modelToScreenX(1, "before"), 0)
      Check.equal(strip:modelToScreenX(1, "center"), 3)
      Check.equal(strip:modelToScreenX(3, "after"), 18)
      local frames = {}
      for x = 0, 7 do
        frames[#frames + 1] = math.floor(strip:screenXToModel(x))
      end
      Check.same(frames, {0, 1, 1, 1, 1, 1, 1, 2})
      Check.equal(strip:getSegmentCapacity(299), 49)
      Check.equal(strip:getSegmentCapacity(305), 50, "6 pixels wider fit one frame more")
    end),
  },
  {
    name = "the mouse selects frames",
    cases = {
      {name = "a click selects the frame", events = {{"Down", 14}, {"Up", 14}}, expect = {3, 3, 3}, dragging = false},
      {name = "a drag extends from the pressed frame", events = {{"Down", 14}, {"Move", 40}}, expect = {3, 7, 3},
        dragging = true},
      {name = "Control-click selects one frame and starts no drag", events = {{"Down", 40, cmd}, {"Move", 80, 0, 0}},
        expect = {7, 7, 7}, dragging = false},
      {name = "Shift-click extends from the pivot", before = {2, 2}, events = {{"Down", 40, shift}, {"Up", 40}},
        expect = {2, 7, 2}},
      {name = "an Option drag moves a one-frame selection", events = {{"Down", 14}, {"Move", 40, option}},
        expect = {7, 7, 7}, dragging = true},
      {name = "the pivot handle moves the pivot's end", before = {3, 6}, handle = "pivot",
        events = {{"Down", 14}, {"Move", 60}}, expect = {6, 10, 6}},
      {name = "the cursor handle moves the other end", before = {3, 6}, handle = "cursor",
        events = {{"Down", 40}, {"Move", 60}}, expect = {3, 10, 3}},
    },
    run = guarded(function(case)
      local strip, run = setUp(timeStrip)
      local state = run.navigationState
      state:setNavigationPosition(1, true)
      if case.before then
        state:setSelection(case.before[1], case.before[2])
      end
      for _, e in ipairs(case.events) do
        strip:handleMouseEvent(mouse(e[1], e[2], e[3], e[4]), strip.selectionView, case.handle)
      end
      Check.same(selection(state), case.expect)
      if case.dragging ~= nil then
        Check.equal(strip.dragging, case.dragging)
      end
    end),
  },
  {
    name = "a click without frames or without a run changes nothing",
    cases = {{name = "no run", frames = {}}, {name = "no frames", frames = {}, run = true}},
    run = guarded(function(case)
      local strip, run = setUp(timeStrip, nil, case.frames)
      if case.run then
        run = Fixture.run({}, 49)
        Fixture.install(run)
        strip:handleModelChanged()
      end
      strip:handleMouseEvent(mouse("Down", 14), strip.selectionView)
      Check.equal(strip.dragging, false)
      Check.equal(strip:handleKeyboardEvent(nil, key(Keyboard.kKey_Right)), nil)
      if run then
        Check.equal(run.navigationState.selectionStart, nil)
      end
    end),
  },
  {
    name = "keys move and extend the selection",
    cases = {
      {name = "End", key = Keyboard.kKey_End, expect = {100, 100, 100}, position = 52},
      {name = "Shift+End", key = Keyboard.kKey_End, mod = shift, expect = {50, 100, 50}},
      {name = "Home", key = Keyboard.kKey_Home, expect = {1, 1, 1}, position = 1},
      {name = "Right", key = Keyboard.kKey_Right, expect = {51, 51, 51}},
      {name = "Left", key = Keyboard.kKey_Left, expect = {49, 49, 49}},
      {name = "Shift+Right", key = Keyboard.kKey_Right, mod = shift, expect = {50, 51, 50}},
      {name = "Page Down", key = Keyboard.kKey_PageDown, expect = {78, 78, 78}},
      {name = "Page Up", key = Keyboard.kKey_PageUp, expect = {22, 22, 22}},
      {name = "Backspace", key = Keyboard.kKey_Backspace, expect = {10, 10, 10}},
      {name = "Space", key = Keyboard.kKey_Space, expect = {90, 90, 90}},
      {name = "Command+Shift+Left is the key map's", key = Keyboard.kKey_Left, mod = cmd + shift, used = false,
        expect = {50, 50, 50}},
      {name = "a letter is not used", key = Keyboard.kKey_None, used = false, expect = {50, 50, 50}},
    },
    run = guarded(function(case)
      local strip, run = setUp(timeStrip)
      local state = run.navigationState
      state:setNavigationPosition(30, true)
      state:setSelection(50, 50)
      Check.equal(strip:handleKeyboardEvent(nil, key(case.key, case.mod)), case.used ~= false)
      Check.same(selection(state), case.expect)
      if case.position then
        Check.equal(state.navigationPosition, case.position)
      end
    end),
  },
  {
    name = "a drag held 20 pixels inside the right edge scrolls a third of a frame a tick and extends",
    run = guarded(function()
      local strip, run, _, tab = setUp(timeStrip)
      local state = run.navigationState
      state:setNavigationPosition(1, true)
      strip:handleMouseEvent(mouse("Down", 100), strip.selectionView)
      strip:handleMouseEvent(mouse("Move", width - 20), strip.selectionView)
      Check.equal(strip.dragScrollingState, "right")
      local dragTimer
      for _, timer in ipairs(tab.timers) do
        if timer.seconds == 0.03 then
          dragTimer = timer.func
        end
      end
      Check.isTrue(dragTimer ~= nil, "the drag timer is installed")
      for _ = 1, 10 do
        dragTimer()
      end
      Check.equal(state.navigationPosition, 4, "3 frames in 10 ticks")
      Check.equal(state.selectionEnd, math.floor(strip:screenXToModel(width - 20)))
      Check.equal(state.autoScroll, false)
      strip:handleMouseEvent(mouse("Up", width - 20), strip.selectionView)
      dragTimer()
      Check.equal(state.navigationPosition, 4, "no scrolling after the drag")
    end),
  },
  {
    name = "a tooltip is cleared when the mouse enters another area, replaced inside one",
    run = guarded(function()
      local strip = setUp(timeStrip)
      local texts = {}
      local panel = {UI_SetToolTip = function(_, text) texts[#texts + 1] = text end}
      strip:setToolTip(panel, "a", 3, 1)
      strip:setToolTip(panel, "b", 3, 1)
      strip:setToolTip(panel, "c", 4, 1)
      Check.same(texts, {"", "a", "b", "", "c"})
    end),
  },
  {
    name = "the frame ruler ticks and labels frames 1, the tens and thousands with separators",
    cases = {
      {name = "the first frames", first = 1, ticks = {[1] = 24, [5] = 9, [6] = 4, [10] = 24, [15] = 9},
        labels = {"1", "10", "20", "30", "40", "50"}},
      {name = "past 12,340", first = 12331, count = 12400, labels = {"12,340", "12,350", "12,360", "12,370", "12,380"}},
    },
    run = guarded(function(case)
      local strip, run = setUp(RulerView.create, case.count, nil, nil, 25)
      run.navigationState:setNavigationPosition(case.first, true)
      strip.contentType = "frame"
      local record = Fixture.record(strip)
      strip:drawRulerOn(record.context, width, 25)
      local labels = {}
      for _, s in ipairs(record.strings) do
        labels[#labels + 1] = s.text
      end
      Check.same(labels, case.labels)
      for frame, length in pairs(case.ticks or {}) do
        local x = strip:modelToScreenX(frame, "before")
        local found
        for _, rect in ipairs(record.rects) do
          if rect.left == x and rect.width == 1 then
            found = rect.height
          end
        end
        Check.equal(found, length, "tick of frame " .. frame)
      end
    end),
  },
  {
    name = "the time ruler labels whole seconds without overlap, ticks at most once a column",
    cases = {
      {name = "100 ms frames", duration = 100000, minLabels = 6, labels = {"0:00", "0:01", "0:02", "0:03", "0:04", "0:05"}},
      {name = "1 ms frames: the first second's tick left of the strip stays unlabelled", duration = 1000, minLabels = 0},
      {name = "a frame of 10^15 us", duration = 1e15, minLabels = 1},
      {name = "frames without duration", duration = 0, minLabels = 0},
    },
    run = guarded(function(case)
      local durations = {}
      for i = 1, 60 do
        durations[i] = case.duration
      end
      local strip, run = setUp(RulerView.create, nil, Fixture.frames(durations, 12345), nil, 25)
      run.navigationState:setNavigationPosition(1, true)
      local record = Fixture.record(strip)
      strip:drawRulerOn(record.context, width, 25)
      local columns, lastEnd = {}, -math.huge
      for i, rect in ipairs(record.rects) do
        if i > 1 then
          Check.isTrue(not columns[rect.left], "one tick in column " .. rect.left)
          columns[rect.left] = true
        end
      end
      local labels = {}
      for _, s in ipairs(record.strings) do
        labels[#labels + 1] = s.text
        Check.isTrue(s.x - 2 >= lastEnd, "label " .. s.text .. " clear of the one before")
        lastEnd = s.x - 2 + require("util.FormatUtils").measureStringWidth(s.text) + 3
      end
      if case.labels then
        Check.same(labels, case.labels)
      end
      Check.isTrue(#labels >= case.minLabels, table.concat(labels, " "))
      Check.isTrue(record.calls <= 2 * (width + 300), "bounded draw: " .. record.calls .. " calls")
    end),
  },
  {
    name = "the handles sit at the selection's ends, swapped for one frame",
    run = guarded(function()
      local strip, run = setUp(RulerView.create, nil, nil, nil, 25)
      local state = run.navigationState
      state:setNavigationPosition(1, true)
      state:setSelection(4, 4)
      strip:handleModelChanged()
      strip:updateHandles()
      local pivot, cursor = strip.pivotHandle:UI_GetLocalRectF(true), strip.cursorHandle:UI_GetLocalRectF(true)
      Check.equal(pivot.left, math.ceil(strip:modelToScreenX(4, "after") - 5.5))
      Check.equal(cursor.left, math.ceil(strip:modelToScreenX(4, "before") - 5.5))
      Check.isTrue(strip.pivotHandle:UI_IsShown() and strip.cursorHandle:UI_IsShown())
      state:setNavigationPosition(60, true)
      strip:handleModelChanged()
      strip:updateHandles()
      Check.isTrue(not strip.pivotHandle:UI_IsShown(), "a handle out of view hides")
    end),
  },
  {
    name = "the navigation bar shows the frames in view and follows new frames when dragged to its end",
    run = guarded(function()
      local strip, run = setUp(NavigationScrollView.create)
      local state = run.navigationState
      local first, last = strip.navigator:GetNumericValuePair()
      Check.same({first, last}, {52, 100})
      strip.navigator:SetNumericValuePair(10, 58)
      strip:handleNavigatorChanged()
      Check.equal(state.navigationPosition, 10)
      Check.equal(state.autoScroll, false)
      strip.navigator:SetNumericValuePair(52, 100)
      strip:handleNavigatorChanged()
      Check.equal(state.autoScroll, true)
      Fixture.install(Fixture.run({}, 49))
      strip:handleModelChanged()
      Check.same({strip.navigator:GetExtent()}, {1, 1})
      Check.same({strip.navigator:GetNumericValuePair()}, {1, 1})
    end),
  },
  {
    name = "the frame-time chart stacks categories up to the frame's total, cut with a triangle at the top",
    run = guarded(function()
      local frames = Fixture.frames({10000, 20000, 200000})
      local strip, run = setUp(timeStrip, nil, frames, {framerates = {{startFrame = 1, framerate = 60}},
        maximumTotal = {time = 200000, memory = 0, gpu = 0}})
      local state = run.navigationState
      Check.equal(state.middleSliderValue.time, 1000000 / 60, "the 60 fps budget is the middle value")
      local record = Fixture.record(strip)
      strip:drawChartOn(record.context, width, height)
      local budgetY = strip:modelToScreenY(1000000 / 60) + 1
      Check.isTrue(math.abs(budgetY - height / 2) <= 1, "budget line at half height: " .. budgetY)
      local byColour = {}
      for _, stroke in ipairs(record.strokes) do
        byColour[stroke.colour] = stroke.path.lines
      end
      local red, blue = byColour[Fixture.colours.red], byColour[Fixture.colours.blue]
      Check.equal(#red, 3, "the first category in each frame")
      Check.equal(#blue, 2, "the second category above the cut is not drawn")
      Check.equal(red[3][4], 0, "the cut segment ends at the top")
      Check.equal(#strip.framerateIndicatorsInView, 1)
    end),
  },
  {
    name = "the wheel changes only its own strip's scale, per run",
    run = guarded(function()
      local strip, run, _, tab = setUp(timeStrip, 100, nil, {maximumTotal = {time = 20000, memory = 5e6, gpu = 0}})
      local memory = ActivitySummaryView.create("memory", tab)
      memory:handleResize(RectF32.new(0, 0, 17, height), RectF32.new(0, 0, width, height))
      memory:connect()
      memory:handleModelChanged()
      local wheel = MouseEvent.new({action = MouseEvent.kMouseAction_Wheel, mouseWheelAxis = MouseEvent.kWheelAxis_Vertical,
        mouseWheelDelta = -10, position = {x = 10, y = 10}})
      memory:handleMouseEvent(wheel, memory.selectionView)
      local state = run.navigationState
      Check.isTrue(math.abs(state.sliderValue.memory - 0.6) < 1e-6, tostring(state.sliderValue.memory))
      Check.equal(state.sliderValue.time, 0.5)
      Check.equal(state.middleSliderValue.memory, 3e6, "0.6 of the largest memory total")
      local other = Fixture.run(Fixture.frames({1000, 1000}), 49)
      Fixture.install(other)
      strip:handleModelChanged()
      memory:handleModelChanged()
      Check.equal(memory.valueSlider:GetNumericValue(), 0.5, "the other run keeps its own slider")
    end),
  },
  {
    name = "the CPU strip draws a line per whole core of the peak and names it",
    run = guarded(function()
      local frames = Fixture.frames({1000, 1000})
      local strip = setUp(CPUSummaryView.create, nil, frames, {cpuUsageScale = 25000, hasCPUUsageData = true})
      strip:handleResize(RectF32.new(0, 0, 20, 40), RectF32.new(0, 0, width, 40))
      Check.equal(strip:scale(), 30000)
      local cores = {}
      for _, line in ipairs(strip:coreLines()) do
        cores[#cores + 1] = line.cores
      end
      Check.same(cores, {0, 1, 2})
      local texts = {}
      strip.setToolTip = function(_, _, text) texts[#texts + 1] = text end
      for _, y in ipairs({strip:cpuUsageToScreenY(10000) + 1, strip:cpuUsageToScreenY(20000) + 1, 35}) do
        strip:recordMousePosition(mouse("Move", 4, 0, 0, y), strip.selectionView)
        strip:updateToolTipText()
      end
      Check.same(texts, {"1 Core", "2 Cores", "CPU Usage: 50%"})
    end),
  },
  {
    name = "ten events on a track draw all intensity levels and list their count",
    run = guarded(function()
      local frames = Fixture.frames({1000, 1000})
      frames[1].events = {{info = 1, name = "click", count = 10}, {info = 2, name = "tick", count = 1}}
      local strip = setUp(EventSummaryView.create, nil, frames)
      strip:handleResize(RectF32.new(0, 0, 20, 40), RectF32.new(0, 0, width, 40))
      local record = Fixture.record(strip)
      strip:drawEventsOn(record.context, width, 40)
      local mouseLevels = 0
      for i = 2, #record.strokes do
        for _, line in ipairs(record.strokes[i].path.lines) do
          if line[2] == strip:trackToScreenY(1) then
            mouseLevels = mouseLevels + 1
          end
        end
      end
      Check.equal(mouseLevels, 6)
      Check.equal(strip:eventsText(1, 1), "10 x click")
      Check.equal(strip:eventsText(1, 2), "tick")
    end),
  },
  {
    name = "the tab stacks the strips over its height, the charts taking what the fixed strips leave",
    cases = {
      {name = "frame time and events at 300 pixels", h = 300, on = {time = 100, events = 121},
        expect = {time = 101, events = 121}},
      {name = "frame time never below 40 pixels", h = 150, on = {time = 100, events = 121},
        expect = {time = 40, events = 121}},
      {name = "the CPU strip alone fills the height", h = 300, on = {cpu = 40}, expect = {cpu = 225}},
      {name = "three charts share, the first takes the rest", h = 400, on = {time = 100, memory = 100, gpu = 100},
        expect = {time = 107, memory = 106, gpu = 106}},
    },
    run = function(case)
      local heights = {selection = 20, navigation = 15, time = 0, cpu = 0, memory = 0, gpu = 0, events = 0}
      for id, value in pairs(case.on) do
        heights[id] = value
      end
      local rects = TimeSeriesPanel.layoutRects(400, case.h, heights)
      for id, value in pairs(case.expect) do
        Check.equal(rects[id].main.height, value, id)
      end
      local navigation = rects.navigation.main
      if case.h >= 300 then
        Check.equal(navigation.top + navigation.height, case.h - 4, "the navigation bar ends at the border")
      end
      Check.equal(rects.ruler.main.top + 24, rects.time.main.top, "the ruler overlaps the first chart by a pixel")
      Check.equal(rects.mainWidth, 372)
      Check.equal(math.floor((TimeSeriesPanel.layoutRects(406, 300, heights).mainWidth - 1) / 6),
        math.floor((rects.mainWidth - 1) / 6) + 1, "6 pixels wider fit one frame more")
    end,
  },
  {
    name = "a hostile run draws a bounded number of calls with finite coordinates",
    cases = {
      {name = "a frame of 10^15 us and CPU 10^12", total = 1e15, cpu = 1e12},
      {name = "values making NaN", total = 0 / 0, cpu = 0 / 0},
      {name = "infinite values", total = math.huge, cpu = math.huge},
    },
    run = guarded(function(case)
      local frames = Fixture.frames({1000, 1000, 1000})
      frames[2].time = {start = 1000, total = case.total, [1] = case.total, [2] = case.total}
      frames[2].cpu = {average = case.cpu, peak = case.cpu}
      frames[2].events = {{info = 1, name = "click", count = case.cpu}}
      local fields = {cpuUsageScale = case.cpu, maximumTotal = {time = case.total, memory = 0, gpu = 0},
        framerates = {{startFrame = 1, framerate = case.total}}}
      local makers = {
        {timeStrip, "drawChartOn"},
        {CPUSummaryView.create, "drawUsageOn"},
        {EventSummaryView.create, "drawEventsOn"},
      }
      for _, maker in ipairs(makers) do
        local strip = setUp(maker[1], nil, frames, fields)
        local record = Fixture.record(strip)
        strip[maker[2]](strip, record.context, width, height)
        Check.equal(record.bad, 0, maker[2] .. ": coordinates")
        Check.isTrue(record.calls < 50 and record.segments < 4 * (width + height), maker[2] .. ": " .. record.calls
          .. " calls, " .. record.segments .. " points")
      end
      local ruler = setUp(RulerView.create, nil, frames, fields)
      local record = Fixture.record(ruler)
      ruler:drawRulerOn(record.context, width, 25)
      Check.isTrue(record.calls < 2 * (width + 300), "ruler: " .. record.calls .. " calls")
    end),
  },
}
