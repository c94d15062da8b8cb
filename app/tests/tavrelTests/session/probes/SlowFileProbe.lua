-- A session whose file lies where every look at its status is answered seconds late (probe.sh's slow file, as on a
-- network share that stalls): opened, shown while its file is checked, its file replaced while a check is slow, then
-- File > Save and Close by their keys. Keys typed through the X server are answered throughout within two seconds of
-- twice the slowest answer before the session, and no look at the file's status is made on the main thread while the
-- user only looks or closes; the session shows unsaved once the answers come, and its File > Save asks where to.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "Session.lua")
local KeyAnswers = dofile(here .. "KeyAnswers.lua")
local Check = require "tests.Check"
local Alert = require "qellua.uisupport.Alert"
local ConfigurationPanel = require "panels.config.ConfigurationPanel"
local FileCommands = require "commands.FileCommands"
local SessionList = require "panels.config.SessionList"
local Support = require "mainwindow.Support"

local work = os.getenv("SESSION_PROBE_WORK")
local slow, other = work .. "/Slow.kvl", work .. "/Other.kvl"
local manager = PeliscaApp.runManager

-- The save dialog is declined, a close's question answered No; each noted.
local asked = {}
Harness.respond(function(d)
  asked[#asked + 1] = d.kind
  if d.kind == "alert" and d.message:find("Do you want to save", 1, true) then
    return Alert.ResponseNo
  end
  return nil
end)

-- The looks at the slow file's status so far, made on the main thread and on others.
local function looks()
  local main, others = 0, 0
  for line in (Session.readFile(work .. "/slow-stat.log") or ""):gmatch("[^\n]+") do
    if line == "main" then
      main = main + 1
    else
      others = others + 1
    end
  end
  return main, others
end

local function write(file, frames)
  Check.equal(os.execute(string.format("'%s../capture-fixture' '%s' %d", PROJECT_ROOT, file, frames + 1)), 0, file)
end

local function shownUnsaved(run)
  return SessionList.rowTexts(run):sub(1, 1) == "*" and ConfigurationPanel.windowTitle(run):sub(1, 1) == "*"
end

local keys = KeyAnswers.start()
for _ = 1, 10 do
  keys.type()
end
local before = keys.reset()
local slowest = {}

-- The slowest key since the last reset, kept for the report, within its bound.
local function keysAnswered(what)
  slowest[what] = keys.reset()
  Check.isTrue(slowest[what] < KeyAnswers.bound(before, 2), string.format("a key waited %.2f s for its answer while "
    .. "the session was %s (%.2f s before)", slowest[what], what, before))
end

write(slow, 300)
write(other, 2000)
Check.isTrue(FileCommands.openFile(slow), "opened " .. slow)
local run = manager:currentRun()
local mainAtOpen = looks()

-- The looks at the file's status in all.
local function allLooks()
  local main, others = looks()
  return main + others
end

-- Shown while two checks come and go.
local lookedBefore = allLooks()
Check.isTrue(keys.typeUntil(function() return allLooks() >= lookedBefore + 2 end, 60),
  "two looks at the file's status while it is shown")
keysAnswered("shown")
Check.equal(select(1, looks()), mainAtOpen, "looks at the file's status on the main thread while the session is shown")
Check.isTrue(not shownUnsaved(run), "the session shows unsaved while its file is its own")

-- Replaced by another file while a check is slow: the check under way answers as it found the file.
lookedBefore = allLooks()
Check.isTrue(keys.typeUntil(function() return allLooks() > lookedBefore end, 60), "a check under way")
os.execute(string.format("cp '%s' '%s.new' && mv -f '%s.new' '%s'", other, slow, slow, slow))
local unsaved = keys.typeUntil(function() return shownUnsaved(run) end, 60)
keysAnswered("replaced")
Check.isTrue(unsaved, "the session shows unsaved once the answers come")
Check.equal(select(1, looks()), mainAtOpen, "looks at the file's status on the main thread while the session is shown")

-- File > Save decides on a fresh answer: the file is no longer the session's, so it asks where to.
asked = {}
Check.isTrue(Support.keys("ctrl+s"), "xdotool typed ctrl+s")
Session.waitFor("File > Save's question", function() return #asked > 0 end, 60)
Check.equal(asked[1], "save", "File > Save asks where to")
local mainAtSave = looks()

-- Closed by its key; the close asks, as the session shows unsaved.
asked = {}
Check.isTrue(Support.keys("ctrl+w"), "xdotool typed ctrl+w")
local closed = keys.typeUntil(function() return manager:findRun(run.id) == nil end, 60)
keysAnswered("closed")
keys.stop()
Check.isTrue(closed, "the session closed")
Check.equal(asked[1], "alert", "the close asked")
Check.equal(select(1, looks()), mainAtSave, "looks at the file's status on the main thread while the session closes")

print(string.format("slowest key: %.2f s before, %.2f s shown, %.2f s with its file replaced, %.2f s closing; %d "
  .. "looks at the file's status on the main thread in the open", before, slowest.shown, slowest.replaced,
  slowest.closed, mainAtOpen))
print("probe done")
