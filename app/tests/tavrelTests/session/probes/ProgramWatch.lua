-- What the user would see of the program while peers press it: keys typed through the X server and how long each
-- waited for its answer (KeyAnswers), the program's descriptors, threads and resident memory at each answer, its
-- console log, the reports and alerts it gave, its rows; and its end by SIGTERM.
local Check = require "tests.Check"
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local KeyAnswers = dofile(here .. "KeyAnswers.lua")

local ProgramWatch = {}

-- The longest a key may wait where it waited `before` seconds at most before, `times` that and a margin.
ProgramWatch.keyBound = KeyAnswers.bound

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

-- Starts watching, given the session probes' shared functions. The keys: typeKey() types one and waits for its
-- answer, typeUntil(condition, seconds[, progress]) types keys until the condition holds or the seconds pass (given
-- progress, the seconds in which it gave one value), reset() returns the slowest answer since the last reset;
-- notifications() counts the notifications handled; stop() gives the commands, notifications and alerts back.
function ProgramWatch.start(Session)
  local watch = {failures = {}}
  local pid = Session.readFile("/proc/self/stat"):match("^(%d+)")

  -- Open descriptors, threads and resident kilobytes of the program now.
  function watch.figures()
    local status = Session.readFile("/proc/self/status") or ""
    return {descriptors = descriptorCount(pid), threads = tonumber(status:match("Threads:%s*(%d+)")),
      residentKb = tonumber(status:match("VmRSS:%s*(%d+)"))}
  end
  -- The highest figures seen at a key's answer.
  watch.peak = watch.figures()
  local function sample()
    for key, value in pairs(watch.figures()) do
      watch.peak[key] = math.max(watch.peak[key] or 0, value)
    end
  end

  watch.consoleLogPath = consoleLog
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

  -- Notifications of the native side the scripts have handled (new runs and telemetry events): what the program
  -- tells of a connection comes behind those of the connections before it.
  local handled = 0
  local notifyNewRun, notifyListeners = FeedHandler.notifyNewRun, FeedHandler.notifyTelemetryListeners
  local function counted(notify)
    return function(...)
      handled = handled + 1
      return notify(...)
    end
  end
  FeedHandler.notifyNewRun, FeedHandler.notifyTelemetryListeners = counted(notifyNewRun), counted(notifyListeners)
  function watch.notifications()
    return handled
  end

  local keys = KeyAnswers.start(sample)
  watch.typeKey, watch.typeUntil, watch.reset = keys.type, keys.typeUntil, keys.reset

  function watch.stop()
    keys.stop()
    Unittests_handleException = handleException
    FeedHandler.notifyNewRun, FeedHandler.notifyTelemetryListeners = notifyNewRun, notifyListeners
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

return ProgramWatch
