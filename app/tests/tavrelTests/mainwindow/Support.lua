-- The suite's telemetry files, written into TMPDIR by the program's test writer capture-fixture, and commands and
-- keys as a user gives them: outside the running case, so that a modal dialog they open runs while the case goes on.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"

local Support = {}

Support.folder = os.getenv("TMPDIR") or "/tmp"

-- A new ".kvl" file whose run shows the frames (the writer's file ends with the entry of one more), under the name;
-- its path. A profiled file is a script-3 movie whose frames hold activities, samples and allocations of unequal
-- weights, each written lightest first.
function Support.kvl(name, frames, profiled)
  local path = Support.folder .. "/" .. name .. ".kvl"
  local writer = PROJECT_ROOT .. "../capture-fixture"
  Check.equal(os.execute(string.format("%q %q %d %s", writer, path, frames + 1, profiled and "profiled" or "")), 0,
    "capture-fixture wrote " .. path)
  return path
end

-- A file of the text; its path.
function Support.file(name, text)
  local path = Support.folder .. "/" .. name
  Check.equal(os.execute(string.format("printf '%%s' %q > %q", text, path)), 0, "wrote " .. path)
  return path
end

function Support.exists(path)
  return os.execute(string.format("test -f %q", path)) == 0
end

-- Whether the console log holds the text.
function Support.logged(text)
  local log = (os.getenv("XDG_STATE_HOME") or "") .. "/Pelisca/console.log"
  return os.execute(string.format("grep -qF %q %q", text, log)) == 0
end

-- Every run closed.
function Support.closeAll()
  PeliscaApp.runManager:deleteAllRuns()
  Check.isTrue(Waiting.on(function() return #PeliscaApp.runManager.runs == 0 end), "the runs closed")
end

-- The command posted to the command chain from a timer of a script tab, soon, outside the running case.
function Support.post(id)
  local tab = require("qellua.qelWorkspace").FindFirstTabByType("TimeSeries")
  local timer
  timer = tab:installTimer(0.05, function()
    tab:removeTimer(timer)
    require("qellua.kirn.app").GetApp():PostCommand(id)
  end)
  Check.isTrue(timer ~= nil, "a timer of the TimeSeries tab")
end

-- Keys as a user types them, through the X server to the main window: xdotool's key names, e.g. "ctrl+shift+Right";
-- whether xdotool sent them.
function Support.keys(keys)
  return os.execute("xdotool search --limit 1 --classname pelisca windowfocus --sync key --clearmodifiers " .. keys) == 0
end

return Support
