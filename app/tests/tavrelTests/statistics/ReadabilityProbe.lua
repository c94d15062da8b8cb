-- Texts over their fills, for the readability probe test: the Summary over the capture given on the command line with
-- frames 3 to 8 selected, and the session strip's welcome link, in a grab of the window. Prints "client W H" (the
-- client area's size), "grab PATH" and, per text to read, "text KIND ID LEFT TOP WIDTH HEIGHT" in client coordinates
-- (KIND "link" or "label").
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"

local width, height = 1400, 900
Check.isTrue(Probe.window(width, height), "resized")
Check.isTrue(Probe.waitRuns(1, 30), "the capture became a run")
local run = PeliscaApp.runManager:currentRun()
Check.isTrue(Waiting.on(function()
  run.runData:update()
  return run.runData.numFrames >= 8
end, 30), "the capture's frames were read")
require("panels.config.SessionSummaryPanel").setShowWelcome(true)
Probe.show("FrameStats")
Probe.select(3, 8)

local texts = {
  {"link", "welcome/link"},
  {"label", "frameStats/fpsViewLabel"},
  {"label", "frameStats/frameIndexLabel"},
  {"label", "frameStats/timeLabel"},
  {"label", "frameStats/inVintarTimeLabel"},
}
Probe.settle()
for _, text in ipairs(texts) do
  local node = Probe.node(text[2])
  Check.isTrue(node ~= nil, text[2] .. " is there")
  local left, top, w, h = Harness.clientRect(node)
  Check.isTrue(left ~= nil, text[2] .. " lies in the client area")
  Probe.line(string.format("text %s %s %g %g %g %g", text[1], text[2], left, top, w, h))
end
local path = (os.getenv("TMPDIR") or "/tmp") .. "/readability.png"
Check.isTrue(Harness.grab(path), "the window was grabbed")
Probe.line(string.format("client %d %d", width, height))
Probe.line("grab " .. path)
Probe.line("probe done")
