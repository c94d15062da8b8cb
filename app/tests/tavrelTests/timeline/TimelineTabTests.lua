-- The Frame Timeline tab in the program over a run made from metric tables: its width sets the runs' capacity with
-- the newest frames at the right edge, the arrow keys move the selection, and the frame-time chart draws each
-- frame's bar in its column.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Workspace = require "qellua.qelWorkspace"
local WorkspaceUtils = require "ui.WorkspaceUtils"

local Runs = dofile(TEST_ROOT .. "../../../scripts/tests/Runs.lua")
local frameCount = 300

local function panelClass()
  return require("panels.timeSeries.TimeSeriesPanel")
end

-- The tab shown and laid out over a current run of frameCount frames.
local function openTab()
  local runManager = PeliscaApp.runManager
  local run = runManager:addRun(Runs.make(frameCount, {{frame = 2, type = "char", name = ".qvx.name",
    value = "timeline.qvx"}}))
  runManager:updatePendingRuns()
  runManager:setCurrentRun(run.id)
  WorkspaceUtils.jumpToTab(panelClass().tabType)
  local panel = Waiting.on(function() return panelClass().testInstance end)
  Check.isTrue(panel ~= nil, "the tab was made")
  Check.isTrue(Waiting.on(function()
    return panel.activitySummaryView.chartView:UI_GetLocalRectF().width > 0 and run.runData.numFrames == frameCount
  end), "laid out over the run's frames")
  return panel, run
end

-- {red, green, blue, alpha} of the pixels of a strip's chart drawn off screen at its size.
local function drawnPixels(strip, width, height)
  local context, surface = Harness.supplier():CreateOffscreenSurface(width, height, false)
  strip:drawChartOn(context, width, height)
  local path = (os.getenv("TMPDIR") or "/tmp") .. "/timeline-chart.png"
  Check.isTrue(surface:GetSurfaceImage():SaveAsPNG(path), "saved")
  surface:Release()
  context:Release()
  local reader = io.popen(string.format("python3 '%sfoundation/pixels.py' '%s'", TEST_ROOT, path))
  local w = reader:read("*n", "*n")
  reader:read("*l")
  local pixels = {}
  for line in reader:lines() do
    local pixel = {}
    for value in string.gmatch(line, "%d+") do
      pixel[#pixel + 1] = tonumber(value)
    end
    pixels[#pixels + 1] = pixel
  end
  reader:close()
  os.remove(path)
  return function(x, y)
    return pixels[y * w + x + 1]
  end
end

return {
  {
    name = "the tab sets the capacity from its width and shows the newest frames at the right edge",
    run = function()
      local panel, run = openTab()
      local width = panel.activitySummaryView.chartView:UI_GetLocalRectF().width
      local capacity = math.floor((width - 1) / 6)
      Check.equal(PeliscaApp.runManager.segmentCapacity, capacity)
      local first, last = run.navigationState:getFrameRangeInView(true)
      Check.equal(last, frameCount, "the newest frame in view")
      Check.equal(first, frameCount - capacity + 1)
      Check.isTrue(panel.activitySummaryView:modelToScreenX(frameCount, "end") <= width, "its column fits")
    end,
  },
  {
    name = "arrow keys typed into the tab move the frame selection",
    run = function()
      local _, run = openTab()
      local state = run.navigationState
      state:setSelection(100, 100)
      local tab = Workspace.FindFirstTabByType(panelClass().tabType)
      Workspace.SetFocusedTabPanel(tab:GetID())
      Check.isTrue(tab:GetAsNode():UI_GainKeyboardFocus(0), "the tab took the keys")
      Harness.pump()
      Check.isTrue(Harness.key("Right"), "a window took the key")
      Check.isTrue(Waiting.on(function() return state.selectionStart == 101 end), "Right moved to 101")
      Harness.key("Left", require("qelui.Keyboard").modkey_SHIFT)
      Check.isTrue(Waiting.on(function() return state.selectionStart == 100 and state.selectionEnd == 101 end),
        "Shift+Left extended to 100")
    end,
  },
  {
    name = "each frame's column holds its bar up to its total, background above",
    run = function()
      local panel, run = openTab()
      local strip = panel.activitySummaryView
      local height = 100
      strip.height = height
      local pixel = drawnPixels(strip, 120, height)
      local position = run.navigationState.navigationPosition
      local background = pixel(2, 2)
      for _, frame in ipairs({position, position + 5, position + 12}) do
        local total = TelemetryRun.queryFrameStatistics(run.id, frame).time.total
        local top = strip:modelToScreenY(total)
        local x = (frame - position) * 6 + 3
        Check.isTrue(top < height - 2, "frame " .. frame .. " has a bar")
        Check.isTrue(table.concat(pixel(x, height - 3), ",") ~= table.concat(background, ","), "bar of " .. frame)
        Check.same(pixel(x, math.max(0, top - 3)), background, "above the bar of " .. frame)
      end
    end,
  },
}
