-- Sessions saved again and again, as a user saves them: captures dated and undated, cut inside a value, and a live
-- session while it streams and after it ended, saved as one name, as another, as the first again and where they are:
-- each file written opens with the frames, values, date and records of a copy saved once. Then a session whose file
-- was replaced by another session's save, renamed away, written into or removed since it was opened: File > Open of
-- that name opens what the file holds now, and Save As writes the session's own frames or is refused and told.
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

-- Save dialogs are answered with `target`; what the user is told goes to `told`.
local target, told = nil, {}
Harness.respond(function(d)
  if d.kind == "save" then
    return target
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
  manager:deleteAllRuns()
  Session.waitFor("every session closed", function() return #manager.runs == 0 end)
end

local function open(file)
  Check.isTrue(FileCommands.openFile(file), "opened " .. file)
  return manager:currentRun()
end

local function saveAs(run, file)
  target = file
  return FileCommands.saveAsFile(run.id)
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

-- A session's file changed under it: a.kvl of 300 profiled frames, c.kvl of 2,000 plain ones, both open.
local changes = {
  {"replaced by another session's Save As", function(_, c) Check.isTrue(saveAs(c, path("a.kvl")), "c saved as a") end},
  {"renamed, another file put under its name",
   function() shell(string.format("cd '%s' && mv a.kvl a-moved.kvl && cp c.kvl a.kvl", work)) end},
  {"written into", function() shell(string.format("cd '%s' && cat c.kvl > a.kvl", work)) end, refused = true},
  {"removed", function() os.remove(path("a.kvl")) end, gone = true},
}
for _, change in ipairs(changes) do
  local label = "a session's file " .. change[1]
  closeAll()
  local a = open(capture("a.kvl", 300, true))
  local c = open(capture("c.kvl", 2000))
  change[2](a, c)
  told = {}
  local reopened = FileCommands.openFile(path("a.kvl"))
  local current = manager:currentRun()
  if change.gone then
    Check.equal(reopened, false, label .. ": File > Open of its name")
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
print("probe done")
