-- A live run in the session strip: the summary view follows the frames as they come, its navigation window ends at
-- the newest frame while the timeline follows it, and the strip's height takes the sheet's divider and a chart; the
-- Control tab enables what a live runtime can change and nothing once it ended.
local Session = dofile(TEST_ROOT .. "session/probes/Session.lua")
local Check = require "tests.Check"

local strip = require("panels.config.SessionSummaryPanel").instance
Check.isTrue(strip ~= nil, "the strip is up")
Check.equal(strip:getHeight(), 50, "no run: the welcome sheet alone")
Probe.show("TimeSeries")
local runtime = Session.runtime("strip.qvx")
runtime.frames(30)
Check.isTrue(Probe.waitRuns(1, 30), "the runtime became a run")
local run = PeliscaApp.runManager:currentRun()
local state = run.navigationState
local view = strip.sessionSummaryView

-- The view drew the run's frames and its navigation window ends at the newest one (one pixel a frame while the run
-- is narrower than the view).
local function follows(count)
  Session.waitFor(count .. " frames drawn", function() return state.lastSegment >= count and view.numFrames == count end)
  local fills = {}
  local surface = setmetatable({}, {__index = function(_, name)
    return function(_, rect)
      if name == "PaintRect" then
        fills[#fills + 1] = rect
      end
    end
  end})
  view:drawNavigationWindow({GetSurface = function() return surface end})
  -- The window's fill, then its four edges, come last.
  local window = fills[#fills - 4]
  Check.isTrue(window ~= nil, "the navigation window drawn")
  -- The window spans the timeline's frames from its first; past the newest while the run is shorter than that.
  Check.equal(window.left + window.width, 2 + math.max(count, state.segmentCapacity),
    "the window ends at frame " .. count)
end

follows(29)
Check.equal(strip:getHeight(), 101, "with a run: the sheet, its divider and the frame-time chart")
runtime.frames(400)
follows(429)

-- The Control tab over the live runtime, which reports its version (3.2) but no pause state yet.
Probe.show("Control")
local pause = Probe.node("control/pause")
Check.isTrue(pause ~= nil, "the Control tab is up")
Check.equal(pause:GetLabelText(), "Pause/Resume")
Check.equal(pause:UI_IsEnabled(), false, "no pause state: the button waits")
Check.equal(Probe.node("control/Display Objects"):UI_IsEnabled(), true, "a live run: Display Objects switchable")
Check.equal(Probe.node("control/3D"):UI_IsEnabled(), false, "3D not started: it cannot be switched on")
runtime.stop()
Session.waitFor("the run ended", function() return not TelemetryRun.isRunActive(run.id) end)
Check.equal(Probe.node("control/Display Objects"):UI_IsEnabled(), false, "an ended run: nothing switchable")
print("probe done")
