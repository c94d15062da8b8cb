-- A key typed through the X server while peers press the program, and what the user would see meanwhile: how long
-- the key waited for its answer, the program's descriptors, threads and resident memory, its console log, and the
-- reports and alerts it gave.
local Check = require "tests.Check"
local commands = require "commands.AppCmdAttachment"
local Session

local KeyAnswers = {}

local keyCommand = commands.commandIDs.WINDOW_CONFIGURATION  -- ctrl+m
local consoleLog = (os.getenv("XDG_STATE_HOME") or (os.getenv("HOME") .. "/.local/state")) .. "/Pelisca/console.log"

-- Open descriptors of the program now; its limit when it has none left to list them with.
local function descriptorCount(pid)
  local listing = io.popen("ls /proc/" .. pid .. "/fd | wc -l")
  if not listing then
    return tonumber(os.getenv("SESSION_PROBE_FILES"))
  end
  local count = tonumber(listing:read("*a"))
  listing:close()
  return count
end

-- Starts watching, given the session probes' shared functions; stop() gives the commands back.
function KeyAnswers.start(session)
  Session = session
  local watch = {failures = {}}
  local pid = Session.readFile("/proc/self/stat"):match("^(%d+)")

  -- Open descriptors, threads and resident kilobytes of the program now.
  function watch.figures()
    local status = Session.readFile("/proc/self/status") or ""
    return {descriptors = descriptorCount(pid), threads = tonumber(status:match("Threads:%s*(%d+)")),
      residentKb = tonumber(status:match("VmRSS:%s*(%d+)"))}
  end
  watch.peak = watch.figures()
  local function sample()
    for key, value in pairs(watch.figures()) do
      watch.peak[key] = math.max(watch.peak[key] or 0, value)
    end
  end

  -- Bytes of the console log now.
  function watch.consoleBytes()
    return #(Session.readFile(consoleLog) or "")
  end

  -- The reports the user would see: report lines of the console log and of the standard error.
  function watch.reports()
    local count = 0
    for _, path in ipairs{consoleLog, os.getenv("SESSION_PROBE_STDERR")} do
      for _ in (Session.readFile(path) or ""):gmatch("Report: ") do
        count = count + 1
      end
    end
    return count
  end

  -- Failures handed to the test run in place of alerts, and alerts.
  local handleException = Unittests_handleException
  Unittests_handleException = function(message)
    watch.failures[#watch.failures + 1] = message
  end
  Harness.respond(function(d)
    watch.failures[#watch.failures + 1] = tostring(d.kind) .. " " .. tostring(d.title) .. ": " .. tostring(d.message)
    return d.kind == "alert" and 0 or nil
  end)

  -- ctrl+m typed through the X server, recorded in place of its command.
  local answered = 0
  local enable, handle = commands.doCommandEnable, commands.doCommandHandle
  commands.doCommandEnable = function(self, id, ...)
    if id == keyCommand then
      return {isHandled = true, isEnabled = true}
    end
    return enable(self, id, ...)
  end
  commands.doCommandHandle = function(self, id, ...)
    if id == keyCommand then
      answered = answered + 1
      return {isHandled = true}
    end
    return handle(self, id, ...)
  end

  -- Seconds from a key's arrival at the X server to its command, at most 20 (then it counts as 20): the slowest since
  -- the last reset.
  watch.slowest = 0
  function watch.typeKey()
    local before = answered
    Check.isTrue(os.execute("xdotool search --limit 1 --classname pelisca windowfocus --sync key --clearmodifiers ctrl+m")
      == 0, "xdotool sent the key")
    local start = Harness.now()
    while answered == before and Harness.now() - start < 20 do
      Harness.pump()
    end
    watch.slowest = math.max(watch.slowest, Harness.now() - start)
    sample()
  end

  -- Keys typed until the condition holds or the seconds pass; whether it held.
  function watch.typeUntil(condition, seconds)
    local deadline = Harness.now() + seconds
    repeat
      watch.typeKey()
    until condition() or Harness.now() > deadline
    return condition()
  end

  -- The slowest answer since the last reset, and a new start.
  function watch.reset()
    local slowest = watch.slowest
    watch.slowest = 0
    return slowest
  end

  function watch.stop()
    commands.doCommandEnable, commands.doCommandHandle = enable, handle
    Unittests_handleException = handleException
  end

  -- Whether the program has a row of that name.
  function watch.hasRow(name)
    for _, run in ipairs(PeliscaApp.runManager.runs) do
      if run:getDisplayName() == name then
        return true
      end
    end
    return false
  end

  -- SIGTERM to the program, which ends as File > Exit does; a check fails when it is still running 10 s later.
  function watch.endBySigterm()
    print("probe done")
    io.stdout:flush()
    os.execute("kill -TERM " .. pid)
    local deadline = Harness.now() + 10
    while Harness.now() < deadline do
      Harness.pump()
    end
    Check.isTrue(false, "the program still runs 10 s after SIGTERM")
  end

  return watch
end

return KeyAnswers
