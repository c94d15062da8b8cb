-- Sessions saved again and again, as a user saves them: captures dated and undated, cut inside a value, and a live
-- session while it streams and after it ended, saved as one name, as another, as the first again and where they are:
-- each file written opens with the frames, values, date and records of a copy saved once. Then a session whose file
-- was replaced by another session's save, renamed away, written into or removed since it was opened: the session shows
-- unsaved, its Close asks, File > Open of that name opens what the file holds now, and Save As writes the session's own
-- frames or is refused and told; a file only touched or given the same bytes stays the session's. Then two sessions
-- saved under one name, where File > Save of the one whose file the other's save replaced asks where to.
-- SAVED_FILES_SEED repeats a run's random cuts.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "Session.lua")
local Check = require "tests.Check"
local FileCommands = require "commands.FileCommands"
local Support = require "mainwindow.Support"

local manager = PeliscaApp.runManager
local work = os.getenv("SESSION_PROBE_WORK")
local seed = tonumber(os.getenv("SAVED_FILES_SEED")) or os.time()
math.randomseed(seed)
print("seed " .. seed)

-- Save dialogs are answered with `target` (nil declines them); what the user is told goes to `told`, and questions,
-- answered Cancel, to `asked`.
local Alert = require "qellua.uisupport.Alert"
local target, told, asked = nil, {}, {}
Harness.respond(function(d)
  if d.kind == "save" then
    return target
  elseif d.kind == "alert" and d.message:find("Do you want to save", 1, true) then
    asked[#asked + 1] = d.message
    return Alert.ResponseCancel
  elseif d.kind == "alert" then
    told[#told + 1] = d.message
    return 0
  end
end)
Unittests_handleException = function(message) told[#told + 1] = message end

local function shell(command)
  Check.equal(os.execute(command), 0, command)
end

local function path(name)
  return work .. "/" .. name
end

local function writeFile(file, bytes)
  local out = assert(io.open(file, "wb"))
  out:write(bytes)
  out:close()
  return file
end

-- A capture of the frames by the project's writer: a profiled movie, or plain frames.
local function capture(name, frames, profiled)
  local file = path(name)
  shell(string.format("'%s../capture-fixture' '%s' %d %s", PROJECT_ROOT, file, frames + 1, profiled and "profiled" or ""))
  return file
end

local function frames(run)
  return TelemetryRun.numberOfFrames(run.id)
end

local function closeAll()
  manager:closeRuns({unpack(manager.runs)})
  Session.waitFor("every session closed", function() return #manager.runs == 0 end)
end

local function open(file)
  Check.isTrue(FileCommands.openFile(file), "opened " .. file)
  return manager:currentRun()
end

-- Each save is the probe's progress: its limit counts from the last one, however long a loaded machine takes.
local function saveAs(run, file)
  target = file
  local saved = FileCommands.saveAsFile(run.id)
  Harness.progressed()
  return saved
end

-- What a file opens as, read anew under a name of its own: its frame count, then its database's lines.
local reads = 0
local function contentsOf(file)
  reads = reads + 1
  local copy = path("read-" .. reads .. ".kvl")
  shell(string.format("cp '%s' '%s'", file, copy))
  local run = open(copy)
  local dump = path("dump.txt")
  Check.isTrue(TelemetryRun.captureDatabase(run.id, dump), "dumped " .. file)
  local lines = {frames(run) .. " frames"}
  for line in Session.readFile(dump):gmatch("[^\n]*") do
    lines[#lines + 1] = line
  end
  manager:deleteRun(run.id, true)
  os.remove(copy)
  return lines
end

local function hasLine(lines, text)
  for _, line in ipairs(lines) do
    if line:find(text, 1, true) then
      return true
    end
  end
  return false
end

-- Save As each name in turn (false: Save), each file written then read anew as the copy saved once.
local function chain(label, run, expected, names)
  for step, name in ipairs(names) do
    local saved = name and saveAs(run, path(name)) or FileCommands.save(run.id)
    local file = name and path(name) or run.savedAs
    local what = string.format("seed %d, %s, step %d (%s)", seed, label, step, name or "Save")
    Check.isTrue(saved, what .. ": saved")
    local found = Support.difference(contentsOf(file), expected)
    Check.isTrue(not found, what .. ": " .. tostring(found))
  end
end

-- A capture file: the copy saved once from a session of its own, then the chain from another.
local function fileChain(label, source, dated)
  closeAll()
  Check.isTrue(saveAs(open(source), path("once.kvl")), label .. ": saved once")
  closeAll()
  local expected = contentsOf(path("once.kvl"))
  Check.equal(hasLine(expected, '{n=".tlm.date"'), dated, label .. ": the copy saved once holds the capture's date")
  chain(label, open(source), expected, {"t1.kvl", "t2.kvl", "t1.kvl", false})
end

-- The capture with the header of one that has no date and no metadata yet.
local function undated(file)
  local bytes = Session.readFile(file)
  local at = bytes:find(".tlm.date", 1, true)
  return writeFile(path("undated.kvl"), bytes:sub(1, at - 1) .. ".tlm.meta" .. bytes:sub(at + 9, at + 9) ..
    string.rep("\0", 8) .. bytes:sub(at + 18))
end

local dated = capture("dated.kvl", 30, true)
fileChain("dated capture", dated, true)
fileChain("undated capture", undated(dated), false)
local long = Session.readFile(capture("long.kvl", 300, true))
for _ = 1, 3 do
  local length = math.random(300, #long - 1)
  fileChain("capture cut after " .. length .. " bytes", writeFile(path("cut.kvl"), long:sub(1, length)), true)
end

-- A live session saved while it streams, then after it ended.
closeAll()
local runtime = Session.capture(dated, #Session.readFile(dated))
Session.waitFor("the live session", function() return manager:currentRun() ~= nil end)
local live = manager:currentRun()
Session.waitFor("its frames", function() return frames(live) == 30 end)
live.navigationState:setSelection(2, 4)
Check.isTrue(saveAs(live, path("live-once.kvl")), "the live session saved once")
local expected = contentsOf(path("live-once.kvl"))
Check.isTrue(hasLine(expected, '{n=".tlm.date"'), "the live session's copy holds the capture's date")
chain("live session", live, expected, {"t1.kvl", "t2.kvl", "t1.kvl", false})
runtime.stop()
Session.waitFor("the end of the live session", function() return not TelemetryRun.isRunActive(live.id) end)
chain("live session after its end", live, expected, {"t2.kvl", "t1.kvl", false})

-- Whether the session shows unsaved, as the window shows it once a check of its file begun now has answered.
local function shownUnsaved(run)
  local since = Harness.now()
  Session.waitFor("a check of " .. tostring(run.savedAs) .. " begun now", function()
    local _, checkedAt = TelemetryRun.isFileAt(run.id, run.savedAs)
    return checkedAt ~= nil and checkedAt >= since
  end)
  return run:isDirty()
end

-- Whether closing the session asks first: the question is answered Cancel, and the session stays open exactly then.
local function closeAsks(run)
  asked = {}
  manager:deleteRun(run.id)
  Check.equal(manager:findRun(run.id) ~= nil, #asked == 1, "a session stays open when its close asked")
  return #asked == 1
end

-- A session's file changed under it: a.kvl of 300 profiled frames, c.kvl of 2,000 plain ones, both open. A change that
-- leaves its bytes (touched, copied over with them, put back under its name) leaves the file the session's own.
local function inWork(command)
  return function() shell(string.format("cd '%s' && %s", work, command)) end
end
local changes = {
  {"replaced by another session's Save As", function(_, c) Check.isTrue(saveAs(c, path("a.kvl")), "c saved as a") end},
  {"renamed, another file put under its name", inWork("mv a.kvl a-moved.kvl && cp c.kvl a.kvl")},
  {"written into", inWork("cat c.kvl > a.kvl"), refused = true},
  {"rewritten in place with other bytes of its length",
   inWork("printf 'Other' | dd of=a.kvl bs=1 seek=2000 conv=notrunc status=none"), refused = true, length = true},
  {"removed", function() os.remove(path("a.kvl")) end, gone = true},
  {"touched", inWork("touch -d '+1 minute' a.kvl"), same = true},
  {"copied over with the same bytes", inWork("cp a.kvl a-same.kvl && cp a-same.kvl a.kvl"), same = true},
  {"put back under its name by a copy", inWork("cp a.kvl a-new.kvl && mv a-new.kvl a.kvl"), same = true},
}
for _, change in ipairs(changes) do
  local label = "a session's file " .. change[1]
  closeAll()
  local a = open(capture("a.kvl", 300, true))
  local c = open(capture("c.kvl", 2000))
  change[2](a, c)
  told = {}
  Check.equal(shownUnsaved(a), not change.same, label .. ": the session shows unsaved")
  if not change.same then
    Check.isTrue(closeAsks(a), label .. ": its Close asks")
  end
  local reopened = FileCommands.openFile(path("a.kvl"))
  local current = manager:currentRun()
  if change.gone then
    Check.equal(reopened, false, label .. ": File > Open of its name")
  elseif change.same then
    Check.isTrue(reopened and current == a and #manager.runs == 2, label .. ": File > Open of its name shows that session")
  elseif change.length then
    Check.isTrue(not (reopened and current == a), label .. ": File > Open of its name shows that session")
  else
    Check.isTrue(reopened and current ~= a and frames(current) == 2000, string.format(
      "%s: File > Open of its name shows %s of %d frames", label, current == a and "that session" or "a session",
      current and frames(current) or 0))
  end
  os.remove(path("a-copy.kvl"))
  told = {}
  local saved = saveAs(a, path("a-copy.kvl"))
  if change.refused then
    Check.equal(saved, false, label .. ": Save As")
    Check.isTrue(Session.readFile(path("a-copy.kvl")) == nil, label .. ": a file was written")
    Check.isTrue(told[1] and told[1]:find("has been changed since", 1, true), label .. ": told " .. tostring(told[1]))
  else
    Check.isTrue(saved, label .. ": Save As " .. tostring(told[1]))
    Check.equal(contentsOf(path("a-copy.kvl"))[1], "300 frames", label .. ": the copy")
  end
end

-- Two sessions saved under one name: live session A saved as base.kvl while it streams, then session B of 2,000 frames
-- saved there. A goes on; its File > Save asks where (declined: base.kvl keeps B's frames, nothing asked of B), it
-- shows unsaved and its Close asks; once its save is let through, B's Close asks. The same once A ended, its capture
-- saved as moved.kvl and B saved over it: A's frames, kept only by the session, are saved where the user says.
closeAll()
local streamed = capture("streamed.kvl", 300, true)
local whole = #Session.readFile(streamed)
local streaming = Session.capture(streamed, math.random(math.floor(whole / 4), math.floor(whole / 2)))
Session.waitFor("the live session", function() return manager:currentRun() ~= nil and frames(manager:currentRun()) > 0 end)
local a = manager:currentRun()
local base = path("base.kvl")
Check.isTrue(saveAs(a, base), "A saved as base.kvl while it streams")
local b = open(capture("b.kvl", 2000))
Check.isTrue(saveAs(b, base), "B saved as base.kvl")
local bBytes = Session.readFile(base)
local before = frames(a)
streaming.rest()
Session.waitFor("A's later frames", function() return frames(a) == 300 end)
Check.isTrue(before < 300 and FileCommands.enableSave(a), "File > Save enabled for A")
target = nil
Check.equal(FileCommands.save(a.id), false, "A's File > Save with the save dialog declined")
Check.isTrue(Session.readFile(base) == bBytes, "base.kvl holds B's frames after A's declined File > Save")
Check.isTrue(shownUnsaved(a) and closeAsks(a), "A shows unsaved and its Close asks")
Check.isTrue(not shownUnsaved(b) and not closeAsks(b), "B's Close asks nothing")
b = open(base)
Check.equal(frames(b), 2000, "B opened again")
target = base
Check.isTrue(FileCommands.save(a.id), "A's File > Save let through")
Check.isTrue(shownUnsaved(b) and closeAsks(b), "B, whose file A's save replaced, shows unsaved and its Close asks")

streaming.stop()
Session.waitFor("the end of A", function() return not TelemetryRun.isRunActive(a.id) end)
local moved = path("moved.kvl")
Check.isTrue(saveAs(a, moved), "A, ended, saved as moved.kvl")
Check.isTrue(saveAs(b, moved), "B saved as moved.kvl")
Check.isTrue(shownUnsaved(a) and closeAsks(a), "A, its capture replaced by B's save, shows unsaved and its Close asks")
target = path("rescued.kvl")
Check.isTrue(FileCommands.save(a.id), "A's File > Save to another name")
Check.equal(contentsOf(target)[1], "300 frames", "A's frames saved")
Check.isTrue(not shownUnsaved(a) and not closeAsks(a), "A, saved, closes without a question")
print("probe done")
