-- A live run in the Summary tab: with the selection at the end, the tab describes the newest frame as frames come,
-- and Session Info shows the movie's name once the run reported it.
local Session = dofile(TEST_ROOT .. "session/probes/Session.lua")
local Check = require "tests.Check"
local FormatUtils = require "util.FormatUtils"

Probe.show("FrameStats")
local runtime = Session.runtime("summary.qvx")
runtime.frames(30)
Check.isTrue(Probe.waitRuns(1, 30), "the runtime became a run")
local run = PeliscaApp.runManager:currentRun()
local state = run.navigationState
Session.waitFor("frames", function() return state.lastSegment >= 29 end)
state:goToEnd()
local panel = require("panels.statistics.FrameStatsPanel").testInstance
Check.isTrue(panel ~= nil, "the Summary tab was made")

-- The Summary names the newest frame alone, with its frame time.
local function followsNewest(count)
  Session.waitFor(count .. " frames followed", function()
    return state.lastSegment >= count and panel.frameIndex:GetLabelText() == FormatUtils.formatCommas(state.lastSegment)
  end)
  local stats = TelemetryRun.queryFrameStatistics(run.id, state.lastSegment)
  Check.equal(panel.frameInterval:GetLabelText(), FormatUtils.numberToUnitString(stats.time.total, false, "time"))
end

followsNewest(29)
runtime.frames(200)
followsNewest(229)
local texts = Session.printed(Probe.texts, "FrameStats")
Check.isTrue(texts:find("text frameStats/frameIndexLabel 1 Frame\n", 1, true) ~= nil, texts)

Probe.show("SessionStats")
local info = Session.printed(Probe.texts, "SessionStats")
Check.isTrue(info:find("summary.qvx", 1, true) ~= nil, info)
runtime.stop()
print("probe done")
