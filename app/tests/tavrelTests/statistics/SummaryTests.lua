-- The Summary tab in the program over runs of known frame durations: the rate against the target and budget, the
-- texts beside the range's statistics for each option, the queries a selection change makes, the widening of the
-- value column, and a click on a category focusing the frame timeline on it.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local CategoryUtils = require "util.CategoryUtils"
local FormatUtils = require "util.FormatUtils"
local WorkspaceUtils = require "ui.WorkspaceUtils"
local Keyboard = require "qelui.Keyboard"

local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local StatsFixture = dofile(here .. "StatsFixture.lua")

local dash = "\226\128\147"

local function durations(n, each)
  local list = {}
  for i = 1, n do
    list[i] = type(each) == "function" and each(i) or each
  end
  return list
end

local function setOption(name, value)
  PeliscaApp.preferences:set("FrameStats." .. name, value)
  Harness.pump()
end

-- The category index of the top-level time category with that name.
local function timeCategory(name)
  local categories = CategoryUtils.getCategories("time")
  for i = 1, categories:numValues() do
    local category = categories:getValue(i)
    if category.name == name then
      return i, category
    end
  end
end

-- Frames first to last selected as a user selects them in the frame timeline: a click on the first, a Shift-click on
-- the last; the Summary's views painted after it.
local function selectInTimeline(run, panel, first, last)
  WorkspaceUtils.jumpToTab("TimeSeries")
  local timeline = Waiting.on(function() return require("panels.timeSeries.TimeSeriesPanel").testInstance end)
  local strip = timeline.activitySummaryView
  Check.isTrue(Waiting.on(function() return strip.connected and strip.currentRun == run end), "the timeline shows")
  run.navigationState:setNavigationPosition(1, true)
  Harness.pump()
  local _, _, _, height = Harness.clientRect(strip.selectionView)
  Check.isTrue(Harness.click(strip.selectionView, strip:modelToScreenX(first, "center"), height / 2),
    "the click reached the timeline")
  if last ~= first then
    Harness.click(strip.selectionView, strip:modelToScreenX(last, "center"), height / 2, Keyboard.modkey_SHIFT)
  end
  Check.same({run.navigationState.selectionStart, run.navigationState.selectionEnd}, {first, last}, "selected")
  Harness.pump()
  Harness.paint()
  local drawn = {}
  for _, string in ipairs(Harness.drawnStrings(panel.node)) do
    drawn[string.id] = (drawn[string.id] or "") .. string.text
  end
  return drawn
end

return {
  {
    name = "the frame rate, target and budget of the selected frames",
    cases = {
      {name = "30 fps declared, frames of 40 ms", rate = 33333, fps = "25.0 fps", target = "30.0 fps", percent = "120% "},
      {name = "no frame-rate record", fps = "25.0 fps", target = "-"},
    },
    run = function(case)
      local values = case.rate and {{frame = 2, type = "int", name = ".qvx.rate", value = case.rate}} or nil
      local run = StatsFixture.current(durations(20, 40000), values)
      setOption("timeSummary", "total")
      local panel = StatsFixture.open("FrameStatsPanel")
      StatsFixture.select(run, 3, 7)
      Check.equal(panel:frameRateText(), case.fps)
      Check.equal(require("panels.statistics.FrameStatsPanel").rateText(panel.targetFramesPerSecond), case.target)
      local equals, budget = panel:budgetTexts()
      if case.percent then
        Check.equal(equals, "= ")
        Check.equal(budget:sub(1, #case.percent), case.percent, budget)
      else
        Check.equal(equals, nil, "no budget text without a target")
      end
      Check.equal(panel.frameIndex:GetLabelText(), "3 " .. dash .. " 7")
      Check.equal(panel.frameIndexLabel:GetLabelText(), "Frames")
      StatsFixture.select(run, 4, 4)
      Check.equal(panel.frameIndex:GetLabelText(), "4")
      Check.equal(panel.frameIndexLabel:GetLabelText(), "Frame")
      run.navigationState:setSelection(nil)
      Harness.pump()
      Check.equal(panel:frameRateText(), "-")
      Check.equal(panel.frameInterval:GetLabelText(), "-")
    end,
  },
  {
    name = "the target is the movie's rate over any range: before, across and after the first record and a change",
    cases = {
      {name = "rate in the first frame's data: frames 1 to 2", from = 2, first = 1, last = 2, target = "30.0 fps"},
      {name = "rate in the first frame's data: frame 1", from = 2, first = 1, last = 1, target = "30.0 fps"},
      {name = "rate from frame 6: before it", from = 6, first = 2, last = 4, target = "30.0 fps"},
      {name = "rate from frame 6: across it", from = 6, first = 4, last = 6, target = "30.0 fps"},
      {name = "rate from frame 6: after it", from = 6, first = 8, last = 12, target = "30.0 fps"},
      {name = "across a change to 60 fps at frame 11", from = 2, change = 11, first = 9, last = 12, target = "40.0 fps"},
      {name = "after the change", from = 2, change = 11, first = 12, last = 14, target = "60.0 fps"},
    },
    run = function(case)
      -- Each frame lasts its budget, as a movie that keeps its rate does.
      local function interval(frame)
        return (case.change and frame >= case.change) and 16667 or 33333
      end
      local values = {{frame = case.from, type = "int", name = ".qvx.rate", value = 33333}}
      if case.change then
        values[2] = {frame = case.change, type = "int", name = ".qvx.rate", value = 16667}
      end
      -- The spans of the fixture's frame i land in the run's frame i + 1, where its values do.
      local run = StatsFixture.current(durations(20, function(i) return interval(i + 1) end), values)
      Check.equal(run.runData.framerates[1].startFrame, case.from, "the first record's frame")
      setOption("timeSummary", "total")
      local panel = StatsFixture.open("FrameStatsPanel")
      local drawn = selectInTimeline(run, panel, case.first, case.last)
      local budget = 0
      for i = case.first, case.last do
        budget = budget + interval(i)
      end
      Check.equal(drawn["frameStats/fpsViewTarget"], case.target, "the target")
      local shown = drawn["frameStats/budgetTextView"] or ""
      local ending = " of budget " .. FormatUtils.numberToUnitString(budget, true, "time")
      Check.isTrue(shown:find("^= ") and shown:sub(-#ending) == ending, "the budget: " .. shown)
    end,
  },
  {
    name = "the texts equal the range's statistics with the option's summary",
    cases = {
      {name = "total of a range", time = "total", memory = "current", first = 3, last = 9},
      {name = "average of a range", time = "average", memory = "average", first = 3, last = 9},
      {name = "peak memory of a range", time = "total", memory = "peak", first = 2, last = 12},
      {name = "one frame, average", time = "average", memory = "current", first = 5, last = 5},
    },
    run = function(case)
      local run = StatsFixture.current(durations(16, function(i) return 1000 * i end))
      local panel = StatsFixture.open("FrameStatsPanel")
      setOption("timeSummary", case.time)
      setOption("memorySummary", case.memory)
      StatsFixture.select(run, case.first, case.last)
      local stats = TelemetryRun.queryFrameStatistics(run.id, case.first, case.last, case.memory, "current")
      for _, dataType in ipairs({"time", "memory", "gpu"}) do
        CategoryUtils.fixOtherData(stats[dataType], dataType)
      end
      local n = case.last - case.first + 1
      local divisor = (case.time == "average" and n > 1) and n or 1
      local function shown(value, dataType)
        return FormatUtils.numberToUnitString(value, false, dataType)
      end
      Check.equal(panel.frameInterval:GetLabelText(), shown(stats.time.total / divisor, "time"), "frame time")
      Check.equal(panel.frameIntervalLabel:GetLabelText(),
        case.time == "average" and "Average Frame Time" or "Total Frame Time")
      local index = timeCategory("Other")
      Check.equal(panel.views.time:control("category", index):GetLabelText(),
        shown(stats.time[index] / divisor, "time"), "the Other row")
      Check.equal(panel.totalMemory:GetLabelText(), shown(stats.memory.total, "memory"), "memory")
      Check.equal(panel.time:GetLabelText(), FormatUtils.msToRulerLabel(stats.time.start / 1000) .. " " .. dash ..
        " " .. FormatUtils.msToRulerLabel((stats.time.start + stats.time.total) / 1000))
      -- Every frame is one timer span: all of its time is active.
      Check.equal(panel.inVintarTime:GetLabelText(), panel.frameInterval:GetLabelText(), "active")
      local _, fps = run.runData:getFrameRate(case.first, case.last)
      Check.equal(panel:frameRateText(), string.format("%.1f fps", fps))
    end,
  },
  {
    name = "a selection queries only what is not kept: the same range again queries nothing",
    run = function()
      local run = StatsFixture.current(durations(30, 1000))
      local panel = StatsFixture.open("FrameStatsPanel")
      setOption("memorySummary", "current")
      StatsFixture.select(run, 1, 5)
      local before = panel.queries
      panel:handleSelectionChanged()
      Check.equal(panel.queries, before, "the kept range")
      setOption("memorySummary", "peak")
      Check.equal(panel.queries, before + 1, "a changed memory option")
      StatsFixture.select(run, 10, 20)
      Check.equal(panel.queries, before + 2, "another range")
      StatsFixture.select(run, 1, 5)
      Check.equal(panel.queries, before + 3, "back to the first")
      panel:handleSelectionChanged()
      Check.equal(panel.queries, before + 3, "kept again")
      setOption("memorySummary", "current")
    end,
  },
  {
    name = "the value column widens in steps of three digits",
    cases = {
      {name = "999", text = "999", step = "999"},
      {name = "1,000", text = "1,000", step = "999,999"},
      {name = "999,999", text = "999,999", step = "999,999"},
      {name = "1,000,000", text = "1,000,000", step = "999,999,999"},
      {name = "empty", text = "", step = nil},
    },
    run = function(case)
      local FrameStatsPanel = require "panels.statistics.FrameStatsPanel"
      local width = case.text ~= "" and FormatUtils.staticTextWidth(case.text) or 0
      local expected = case.step and FormatUtils.staticTextWidth(case.step) or 0
      Check.equal(FrameStatsPanel.numericFieldWidthOf(width), expected)
    end,
  },
  {
    name = "values of many digits keep their whole text: each value field is as wide as the text it draws",
    run = function()
      local run = StatsFixture.current(durations(4, 1e15))
      local panel = StatsFixture.open("FrameStatsPanel")
      setOption("timeSummary", "total")
      StatsFixture.select(run, 1, 3)
      Check.isTrue(#panel.frameInterval:GetLabelText() >= 17, "a frame time of 13 digits and more")
      local fields = {panel.frameInterval, panel.inVintarTime}
      for index, field in pairs(panel.views.time.category) do
        if type(index) == "number" and field:UI_IsShown() then
          fields[#fields + 1] = field
        end
      end
      Check.isTrue(#fields > 3, "value fields and category rows")
      for _, field in ipairs(fields) do
        local text = field:GetLabelText()
        Check.isTrue(field:UI_GetRecommendedSize().x <= field:UI_GetLocalRectF().width,
          string.format("%s: %g wide in a field of %g", text, field:UI_GetRecommendedSize().x,
            field:UI_GetLocalRectF().width))
      end
    end,
  },
  {
    name = "non-finite figures show as a dash",
    run = function()
      local FrameStatsPanel = require "panels.statistics.FrameStatsPanel"
      for _, figure in ipairs({1 / 0, -1 / 0, 0 / 0}) do
        Check.equal(FrameStatsPanel.rateText(figure), "-")
      end
      Check.equal(FrameStatsPanel.budget({{startFrame = 2, endFrame = 5, framerate = 50},
        {startFrame = 5, framerate = 25}}, 1, 8), 4 * 20000 + 4 * 40000,
        "records cover start to end - 1, the first also the frames before it, the last to last")
    end,
  },
  {
    name = "a row is hovered while the mouse is over it; a move onto another row, its bar or off the rows ends it",
    run = function()
      local run = StatsFixture.current(durations(20, 2000), nil, {".player.timer", ".rend.text"})
      local panel = StatsFixture.open("FrameStatsPanel")
      StatsFixture.select(run, 1, 10)
      local view = panel.views.time
      local other, rendering = timeCategory("Other"), timeCategory("DisplayList Rendering")
      Check.isTrue(Waiting.on(function()
        return view:control("label", other):UI_IsShown() and view:control("label", rendering):UI_IsShown()
      end), "both rows show")
      local steps = {
        {"label", other, other}, {"category", rendering, rendering}, {"bar", rendering, nil},
        {"labelBackground", other, other}, {"frameStats/fpsView", nil, nil}, {"label", rendering, rendering},
      }
      for i, step in ipairs(steps) do
        local node = step[2] and view:control(step[1], step[2]) or Harness.findNode(step[1])
        Check.isTrue(Harness.move(node, 2, 2), "move " .. i .. " reached " .. step[1])
        Harness.pump()
        local hover = view.mouseBarState
        Check.equal(hover and hover.index, step[3], "after move " .. i .. " onto " .. step[1])
      end
    end,
  },
  {
    name = "a click on a category label leaves only its colour in the frame timeline; a second brings all back",
    run = function()
      local run = StatsFixture.current(durations(40, 2000), nil, {".player.timer", ".rend.text"})
      WorkspaceUtils.jumpToTab("TimeSeries")
      local timeline = Waiting.on(function() return require("panels.timeSeries.TimeSeriesPanel").testInstance end)
      Check.isTrue(timeline ~= nil, "the timeline was made")
      local strip = timeline.activitySummaryView
      local panel = StatsFixture.open("FrameStatsPanel")
      Check.isTrue(Waiting.on(function() return strip.connected and strip.currentRun == run end), "the timeline shows")
      StatsFixture.select(run, 1, 10)
      local otherIndex, other = timeCategory("Other")
      local renderingIndex, rendering = timeCategory("DisplayList Rendering")
      -- The top-level categories whose colour a frame's column shows.
      local function drawn()
        local owners = {}
        local chart = strip:chartData(run.runData.frames[3].time)
        strip:walkStack(chart, {visible = {}, dynamicVisible = {}}, function(kind, _, category, bottom, top)
          if kind == "category" and (top or math.huge) > bottom then
            local owner = category
            while owner.parent do
              owner = owner.parent
            end
            owners[owner.name] = true
          end
        end)
        return owners
      end
      Check.same(drawn(), {[other.name] = true, [rendering.name] = true}, "both before")
      local label = panel.views.time:control("label", otherIndex)
      Check.isTrue(Waiting.on(function() return label:UI_IsShown() end), "the Other row shows")
      Check.equal(label:UI_GetNodeID(), "label." .. otherIndex)
      Check.isTrue(Harness.click(label, 4, 4), "the click reached the label")
      Check.same(run.runData.focusedCategory.time, {index = otherIndex})
      Check.same(drawn(), {[other.name] = true}, "only Other")
      Check.equal(rendering.isShown, false)
      Check.isTrue(renderingIndex ~= otherIndex)
      Harness.click(label, 4, 4)
      Check.equal(run.runData.focusedCategory.time, nil)
      Check.same(drawn(), {[other.name] = true, [rendering.name] = true}, "both again")
      local categories = CategoryUtils.getCategories("time")
      for i = 1, categories:numValues() do
        local category = categories:getValue(i)
        Check.equal(category.isShown, category.group ~= "inactive", category.name)
      end
    end,
  },
}
