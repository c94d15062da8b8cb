-- The suite's telemetry files, written into TMPDIR by the program's test writer capture-fixture, and commands and
-- keys as a user gives them: outside the running case, so that a modal dialog they open runs while the case goes on.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"

local Support = {}

Support.folder = os.getenv("TMPDIR") or "/tmp"

-- A new ".kvl" file whose run shows the frames (the writer's file ends with the entry of one more), under the name;
-- its path. A profiled file (kind true) is a script-3 movie whose frames hold activities, samples and allocations of
-- unequal weights, each written lightest first; a kind that is text is the writer's option ("--long-value",
-- "--3d-upload").
function Support.kvl(name, frames, kind)
  local path = Support.folder .. "/" .. name .. ".kvl"
  local writer = PROJECT_ROOT .. "../capture-fixture"
  local option = kind == true and "profiled" or kind or ""
  Check.equal(os.execute(string.format("%q %q %d %s", writer, path, frames + 1, option)), 0,
    "capture-fixture wrote " .. path)
  return path
end

-- Every run dropped without asking, then a new profiled file of the frames opened (as File > Open does); its run,
-- current.
function Support.openProfiled(name, frames)
  local here = debug.getinfo(1, "S").source:match("^@(.*/)")
  dofile(here .. "../../../../scripts/tests/Runs.lua").clear()
  Check.isTrue(require("commands.FileCommands").openFile(Support.kvl(name, frames, true)), "opened " .. name)
  return PeliscaApp.runManager:currentRun()
end

-- A file of the text; its path.
function Support.file(name, text)
  local path = Support.folder .. "/" .. name
  Check.equal(os.execute(string.format("printf '%%s' %q > %q", text, path)), 0, "wrote " .. path)
  return path
end

-- The first line a shell command prints, or nil.
function Support.firstLine(command)
  local reader = io.popen(command)
  local line = reader:read("*l")
  reader:close()
  return line
end

function Support.exists(path)
  return os.execute(string.format("test -f %q", path)) == 0
end

-- Whether the console log holds the text.
function Support.logged(text)
  local log = (os.getenv("XDG_STATE_HOME") or "") .. "/Pelisca/console.log"
  return os.execute(string.format("grep -qF %q %q", text, log)) == 0
end

-- The failures told while `f` runs are added to the list `told`, in place of the test run's; the list.
function Support.telling(told, f)
  local report = Unittests_handleException
  Unittests_handleException = function(message) told[#told + 1] = message end
  local done, problem = Harness.protected(f)
  Unittests_handleException = report
  if not done then
    error(problem, 0)
  end
  return told
end

-- Every run closed without a question (a case may have removed or replaced the file of one).
function Support.closeAll()
  PeliscaApp.runManager:closeRuns({unpack(PeliscaApp.runManager.runs)})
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

-- Keys typed into whatever has them, a menu shown by the keys before say; whether xdotool sent them.
function Support.typedKeys(keys)
  return os.execute("xdotool key --clearmodifiers " .. keys) == 0
end

-- The items of the popup menu in front (Harness.shownMenu) once the condition holds for them, waited for; nil when
-- it did not.
function Support.menuShown(condition)
  return Waiting.on(function()
    local items = Harness.shownMenu()
    return items and condition(items) and items
  end)
end

local function activeText(items)
  for _, item in ipairs(items) do
    if item.active then
      return item.text
    end
  end
end

-- The File menu opened from the keyboard, as a user opens it; its items.
function Support.openFileMenu()
  Check.isTrue(Support.keys("alt Down"), "xdotool typed Alt, Down")
  local items = Support.menuShown(function(items) return #items > 0 end)
  Check.isTrue(items, "the File menu opened")
  return items
end

-- Down typed in the menu in front until the item with the text has the keys, as a user walks to it, then the keys
-- (Return, Right); the items of the popup menu in front once it is no longer that menu with that item active.
function Support.chooseInMenu(text, keys)
  for _ = 1, 30 do
    local items = Support.menuShown(function() return true end)
    Check.isTrue(items, "a menu is shown")
    local before = activeText(items)
    if before == text then
      Check.isTrue(Support.typedKeys(keys), "xdotool typed " .. keys)
      Waiting.on(function()
        local now = Harness.shownMenu()
        return not now or activeText(now) ~= text or #now ~= #items
      end)
      return Harness.shownMenu()
    end
    Check.isTrue(Support.typedKeys("Down"), "xdotool typed Down")
    Support.menuShown(function(now) return activeText(now) ~= before end)
  end
  error("no item " .. text .. " in the menu", 2)
end

-- The texts of the items.
function Support.texts(items)
  local texts = {}
  for i, item in ipairs(items or {}) do
    texts[i] = item.text
  end
  return texts
end

-- Escape typed until no popup menu is shown.
function Support.closeMenus()
  for _ = 1, 5 do
    if not Harness.shownMenu() then
      return
    end
    Support.typedKeys("Escape")
    Waiting.on(function() return not Harness.shownMenu() end, 1)
  end
end

-- The names in the folder, hidden ones too, in the order ls gives.
function Support.namesIn(folder)
  local listing = io.popen(string.format("ls -A %q", folder))
  local names = {}
  for name in listing:lines() do
    names[#names + 1] = name
  end
  listing:close()
  return names
end

-- The first line where two lists of lines differ, as a text; nil when they are the same.
function Support.difference(got, expected)
  for i = 1, math.max(#got, #expected) do
    if got[i] ~= expected[i] then
      return string.format("line %d: got %q, expected %q", i, tostring(got[i]), tostring(expected[i]))
    end
  end
end

return Support
