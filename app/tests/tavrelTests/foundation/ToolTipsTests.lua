-- Tooltips under a resting pointer, moved as a user moves it: the Frame Timeline's budget line and a frame's bar, a
-- tab and a toolbar button each show their node's current text in a window near the pointer, in the theme's colours
-- and whole on the screen; the window goes when the pointer leaves the node, on a click and on a key.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Probe = require "lua.Probe"
local WorkspaceUtils = require "ui.WorkspaceUtils"
local Theme = require "qellua.qelTheme"
local RectF32 = require "vellam.RectF32"
local qc = require "qellua.qelcontrols"

local StatsFixture = dofile(TEST_ROOT .. "statistics/StatsFixture.lua")
local folder = os.getenv("TMPDIR") or "/tmp"

-- The tip shown once it shows the text, else the last one seen (nil when none showed).
local function tipShowing(control, text)
  local tip
  Waiting.on(function()
    tip = Harness.shownToolTip(control)
    return tip and tip.text == text
  end)
  return tip
end

local function tipGone(control)
  return Waiting.on(function() return Harness.shownToolTip(control) == nil end)
end

-- The Frame Timeline over a run of 40 frames of 30 a second, frame 12's column and the strip's budget line.
local function timeline()
  Check.isTrue(Probe.window(1400, 900), "resized")
  local durations = {}
  for i = 1, 40 do
    durations[i] = 33333
  end
  local run = StatsFixture.current(durations, {{frame = 2, type = "int", name = ".qvx.rate", value = 33333}})
  WorkspaceUtils.jumpToTab("TimeSeries")
  local panel = Waiting.on(function() return require("panels.timeSeries.TimeSeriesPanel").testInstance end)
  local strip = panel.activitySummaryView
  Check.isTrue(Waiting.on(function() return strip.connected and strip.currentRun == run end), "the timeline shows")
  run.navigationState:goToEnd()
  Probe.settle()
  local last = run.navigationState.lastSegment
  local view = strip.selectionView
  -- The strip sets the text on its timer once the pointer moved.
  local function settled()
    return Waiting.on(function() return not strip.mousePositionChanged end)
  end
  return {
    {control = view, x = strip:modelToScreenX(last - 3, "center"), y = strip:modelToScreenY(33333) + 2,
      settled = settled, expect = "^Budget: 30%.0 fps"},
    {control = view, x = strip:modelToScreenX(last - 6, "center"), y = strip:modelToScreenY(33333 / 2),
      settled = settled},
    -- The ruler above the strip, which has no tooltip.
    away = {control = view, x = strip:modelToScreenX(last - 6, "center"), y = -12},
  }
end

-- A window of a tab well whose second tab has a tooltip.
local function tab()
  local root = Harness.newWindow(400, 120)
  local well = qc.NewTabWell()
  root:ChildPushBack(well)
  well:UI_SetLocalRectF(RectF32.new(0, 0, 300, 80))
  for i, name in ipairs({"Alpha", "Beta"}) do
    well:AddTab(i - 1, name, false, false)
  end
  well:UpdateTabToolTip(1, "Beta: the second tab")
  Probe.settle()
  local rect = well:ChildGet(1):ChildGet(2):UI_GetLocalRectF(true)
  return {
    {control = well, x = rect.left + rect.width / 2, y = rect.top + rect.height / 2, expect = "^Beta: the second tab$"},
    away = {control = root, x = 350, y = 100},
  }
end

-- Top Activities' small-items button.
local function toolbarButton()
  local Panel = require "panels.callTree.MetricSummaryPanel"
  WorkspaceUtils.jumpToTab(Panel.tabType)
  local panel = Waiting.on(function() return Panel.instance and Panel.instance.connected and Panel.instance end)
  Check.isTrue(panel, "Top Activities is shown")
  Probe.settle()
  local button = panel.toolbarButtons[1].button
  return {
    {control = button, x = 12, y = 12, expect = "^Hide Small Items$"},
    away = {control = panel.headerDisplay, x = 5, y = 5},
  }
end

-- The picture's pixel at x, y as {r, g, b}, and its size.
local function pixels(path)
  local reader = io.popen(string.format("python3 '%sfoundation/pixels.py' '%s'", TEST_ROOT, path))
  local width, height = reader:read("*n", "*n")
  reader:read("*l")
  local all = {}
  for line in reader:lines() do
    local pixel = {}
    for value in line:gmatch("%d+") do
      pixel[#pixel + 1] = tonumber(value)
    end
    all[#all + 1] = pixel
  end
  reader:close()
  return function(x, y) return all[y * width + x + 1] end, width, height
end

local function distance(pixel, colour)
  local d = 0
  for i, component in ipairs({colour.red, colour.green, colour.blue}) do
    d = math.max(d, math.abs(pixel[i] - component * 255))
  end
  return d
end

-- The tip's picture: its fill the theme's control fill, its text in the theme's text colour.
local function checkLooks(control, name)
  local path = folder .. "/tooltip-" .. name .. ".png"
  local tip = Harness.shownToolTip(control, path)
  Check.isTrue(tip and tip.grabbed, "the tip's picture")
  local pixel, width, height = pixels(path)
  local fill, text = Theme.GetColor(2), Theme.GetColor(Theme.Color_StaticTextNormalText)
  Check.isTrue(distance(pixel(2, 2), fill) <= 2, "the fill at 2, 2 is the theme's")
  local nearest = math.huge
  for y = 0, height - 1 do
    for x = 0, width - 1 do
      nearest = math.min(nearest, distance(pixel(x, y), text))
    end
  end
  Check.isTrue(nearest <= 24, "text in the theme's text colour, nearest pixel " .. nearest .. " off")
end

local places = {
  {name = "the timeline's budget line and a frame's bar", make = timeline},
  {name = "a tab", make = tab},
  {name = "a toolbar button", make = toolbarButton},
}

return {
  {
    name = "a resting pointer shows the node's current text near it, in the theme, whole; leaving takes it away",
    cases = places,
    run = function(case)
      local place = case.make()
      for i, point in ipairs(place) do
        Harness.move(point.control, point.x - 1, point.y)
        Harness.move(point.control, point.x, point.y)
        if point.settled then
          Check.isTrue(point.settled(), "the node's text was refreshed")
        end
        local text = Harness.toolTipAt(point.control, point.x, point.y)
        Check.isTrue(text ~= "" and text:find(point.expect or "") ~= nil, "the node's text: " .. text)
        local tip = tipShowing(point.control, text)
        Check.isTrue(tip and tip.text == text, "point " .. i .. ": a tip of \"" .. text .. "\", not " ..
          (tip and ("\"" .. tip.text .. "\"") or "none"))
        Check.isTrue(tip.left >= point.x and tip.left <= point.x + 40 and math.abs(tip.top - point.y) <= 40 +
          tip.height, string.format("near the pointer at %d, %d: %d, %d", point.x, point.y, tip.left, tip.top))
        Check.isTrue(tip.onScreen and tip.wholeText, "whole on the screen")
        checkLooks(point.control, case.name:gsub("%W", "-") .. i)
      end
      Harness.move(place.away.control, place.away.x, place.away.y)
      Check.isTrue(tipGone(place[1].control), "the tip went when the pointer left")
    end,
  },
  {
    name = "a click or a key takes the tip away",
    cases = {{name = "a click", click = true}, {name = "a key", key = "Escape"}},
    run = function(case)
      local point = tab()[1]
      Harness.move(point.control, point.x, point.y)
      Check.isTrue(tipShowing(point.control, "Beta: the second tab"), "the tip shows")
      if case.click then
        Harness.click(point.control, point.x, point.y)
      else
        Harness.key(case.key)
      end
      Check.isTrue(tipGone(point.control), "the tip went")
    end,
  },
}
