-- Three hundred runtimes that connect at once, each with its version, name and five frames: a key typed through the X
-- server is answered throughout within two seconds of twice the slowest answer before them (while a first runtime's
-- row came: a loaded machine slows every answer alike), and every runtime gets its row with its frames.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "Session.lua")
local KeyAnswers = dofile(here .. "KeyAnswers.lua")
local Check = require "tests.Check"

local crowd = 300

local manager = PeliscaApp.runManager
local keys = KeyAnswers.start()

-- Whether every run's session shows the frames its capture holds, at least `frames` of them.
local function allShown(frames)
  for _, run in ipairs(manager.runs) do
    local held = TelemetryRun.numberOfFrames(run.id) or 0
    if held < frames or run.runData.numFrames ~= held then
      return false
    end
  end
  return true
end

Session.port()
local first = Session.runtime("First.qvx")
first.frames(5)
local firstShown = keys.typeUntil(function() return #manager.runs == 1 and allShown(4) end, 60)
for _ = 1, 10 do
  keys.type()
end
local before = keys.reset()

local connections = Session.heldConnections("runtimes", crowd)
local crowdShown = keys.typeUntil(function() return #manager.runs == crowd + 1 and allShown(4) end, 300)
local during = keys.reset()
local rows = {}
for _, row in ipairs(require("panels.config.ConfigurationPanel").instance.sessionListView.rows) do
  rows[row.run:getDisplayName()] = true
end
local missing = {}
for i = 1, crowd do
  if not rows["Runtime " .. i .. ".qvx"] then
    missing[#missing + 1] = i
  end
end
connections.stop()
first.stop()
keys.stop()

print(string.format("slowest key: %.2f s before, %.2f s among the crowd", before, during))
Check.isTrue(firstShown, "the first runtime's frames are shown")
Check.isTrue(crowdShown, string.format("%d sessions of %d runtimes shown with their frames", #manager.runs - 1, crowd))
Check.equal(table.concat(missing, " "), "", "runtimes without a row")
Check.isTrue(during < KeyAnswers.bound(before, 2),
  string.format("a key waited %.2f s for its answer among the crowd (%.2f s before)", during, before))
print("probe done")
