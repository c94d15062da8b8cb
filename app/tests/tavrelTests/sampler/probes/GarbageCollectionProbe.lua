-- The Memory Allocations tab's garbage-collection button over a live runtime whose connection a relay records: a
-- click sends ".player.gc" to that runtime; the button is disabled while a file's run is current and once the live
-- run stopped.
local Session = dofile(TEST_ROOT .. "session/probes/Session.lua")
local Check = require "tests.Check"

local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local work = os.getenv("SESSION_PROBE_WORK")
local record = work .. "/sent"

local function readFile(path)
  local file = io.open(path, "rb")
  if not file then
    return ""
  end
  local text = file:read("*a")
  file:close()
  return text
end

local function put(path, text)
  local out, problem = io.open(path .. ".part", "wb")
  Check.isTrue(out ~= nil, problem)
  out:write(text)
  out:close()
  Check.isTrue(os.rename(path .. ".part", path), "renamed: " .. path)
end

-- The command as the connection first writes a string: its length doubled plus one (one byte here), then the text.
local command = ".player.gc"
local written = string.char(#command * 2 + 1) .. command
local function sent()
  return readFile(record):find(written, 1, true) ~= nil
end

-- The runtime, through the relay; frames(n) sends n frames (after which the profiler writes what it queued).
local folder = work .. "/gc.qvx"
os.execute(string.format("mkdir -p '%s'", folder))
Check.equal(os.execute(string.format(
  "python3 '%srecordCommands.py' %s '%s' '%s' stream gc.qvx '%s' >>'%s/runtimes.log' 2>&1 &",
  here, Session.port(), record, os.getenv("SESSION_FAKE_RUNTIME"), folder, work)), 0)
local function frames(n)
  Session.waitFor("frames taken", function() return io.open(folder .. "/frames") == nil end)
  put(folder .. "/frames", tostring(n))
end

frames(20)
Check.isTrue(Probe.waitRuns(1, 30), "the runtime became a run")
local run = PeliscaApp.runManager:currentRun()
Probe.show("MemoryAllocations")
local panel = require("panels.callTree.MemoryAllocationsPanel").instance
Check.isTrue(panel ~= nil, "the tab is up")
Session.waitFor("button enabled for the live run", function() return panel.gcButton:UI_IsEnabled() end)
Check.equal(sent(), false, "nothing asked before the click")

Check.isTrue(Harness.click(panel.gcButton, 12, 12), "the click reached the button")
frames(1)
Session.waitFor("command at the runtime", sent)

-- A file's run made current while the runtime is still connected: its run has no runtime to ask.
local file = work .. "/Frames.kvl"
Check.equal(os.execute(string.format("'%s' file '%s' 10", os.getenv("SESSION_FAKE_RUNTIME"), file)), 0)
Check.isTrue(Probe.open(file), "the file opened")
Session.waitFor("current run of the file", function()
  local current = PeliscaApp.runManager:currentRun()
  return current and current ~= run
end)
Session.waitFor("button disabled for the file", function() return not panel.gcButton:UI_IsEnabled() end)
PeliscaApp.runManager:setCurrentRun(run.id)
Session.waitFor("button enabled again for the live run", function() return panel.gcButton:UI_IsEnabled() end)

put(folder .. "/end", "")
Session.waitFor("stop of the run", function() return run.isStopped end)
Session.waitFor("button disabled for the stopped run", function() return not panel.gcButton:UI_IsEnabled() end)
print("probe done")
