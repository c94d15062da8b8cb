-- The Summary tab over a capture given on the command line, for the summary probe test: per case of SUMMARY_CASES
-- ("FIRST LAST TIME MEMORY;..."), the range selected under those options, then tab-separated lines
-- "summary CASE KEY TEXT": KEY a value field's id without "frameStats/" as texts("FrameStats") gives it, the drawn
-- rate, target and budget, and "category.time.I" and "category.memory.I" per shown category row.
local Session = dofile(TEST_ROOT .. "session/probes/Session.lua")
local Check = require "tests.Check"

local fields = {frameIndex = true, time = true, frameInterval = true, inVintarTime = true, totalMemory = true,
  usedMemory = true}
local drawnFields = {fpsView = true, fpsViewTarget = true, budgetTextView = true}

Check.isTrue(Probe.window(1400, 900), "resized")
Check.isTrue(Probe.waitRuns(1, 30), "the capture became a run")
local run = PeliscaApp.runManager:currentRun()
Session.waitFor("frames", function() return run.runData.numFrames > 0 end)
Harness.recordDrawing(true)
Probe.show("FrameStats")
local panel = require("panels.statistics.FrameStatsPanel").testInstance
Check.isTrue(panel ~= nil, "the Summary tab is up")

local case = 0
for first, last, timeOption, memoryOption in (os.getenv("SUMMARY_CASES") or ""):gmatch("(%d+) (%d+) (%a+) (%a+)") do
  case = case + 1
  PeliscaApp.preferences:set("FrameStats.timeSummary", timeOption)
  PeliscaApp.preferences:set("FrameStats.memorySummary", memoryOption)
  Probe.select(tonumber(first), tonumber(last))
  for _, view in ipairs({panel.fpsView, panel.fpsViewTarget, panel.budgetTextView}) do
    view:UI_Invalidate()
  end
  local drawn = {}
  for text in Session.printed(Probe.texts, "FrameStats"):gmatch("[^\n]+") do
    local id, value = text:match("^text frameStats/(%S+) %d (.*)$")
    if id and fields[id] then
      Probe.line(string.format("summary\t%d\t%s\t%s", case, id, value))
    end
    id, value = text:match("^drawn frameStats/(%S+) (.*)$")
    if id and drawnFields[id] then
      drawn[id] = (drawn[id] or "") .. value
    end
  end
  for id, value in pairs(drawn) do
    Probe.line(string.format("summary\t%d\t%s\t%s", case, id, value))
  end
  for _, dataType in ipairs({"time", "memory"}) do
    for index, control in pairs(panel.views[dataType].category) do
      if type(index) == "number" and control:UI_IsShown() then
        Probe.line(string.format("summary\t%d\tcategory.%s.%d\t%s", case, dataType, index, control:GetLabelText()))
      end
    end
  end
end
Check.isTrue(case > 0, "cases given")
print("probe done")
