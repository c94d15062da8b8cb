-- A thousand connections that send nothing and three hundred that stop after the stream signature or inside the
-- version object, with the program at a desktop's limit of 1024 open files (soft and hard): a runtime connecting while
-- they are held gets its row within seconds, the program closes every one of them. Then three hundred that stop once
-- their version object is whole, a runtime connecting among them gets its row; three hundred configuration requests,
-- all closed; a runtime connecting after the floods gets its row. A key typed through the X server is answered
-- throughout and after about as fast as before the flood (while a first runtime's row was made), and at most one
-- alert or report comes. Prints the program's descriptors, threads and resident memory at the floods' peak.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "Session.lua")
local KeyAnswers = dofile(here .. "KeyAnswers.lua")
local Check = require "tests.Check"

local floodSize = 1000
local stalledSize = 300

local readFile = Session.readFile

local pid = readFile("/proc/self/stat"):match("^(%d+)")

-- Open descriptors of the program now; its limit when it has none left to list them with.
local function descriptorCount()
  local listing = io.popen("ls /proc/" .. pid .. "/fd | wc -l")
  if not listing then
    return tonumber(os.getenv("SESSION_PROBE_FILES"))
  end
  local count = tonumber(listing:read("*a"))
  listing:close()
  return count
end

-- Open descriptors, threads and resident kilobytes of the program now.
local function figures()
  local descriptors = descriptorCount()
  local status = readFile("/proc/self/status") or ""
  return {descriptors = descriptors, threads = tonumber(status:match("Threads:%s*(%d+)")),
    residentKb = tonumber(status:match("VmRSS:%s*(%d+)"))}
end

local peak = figures()
local function sample()
  local now = figures()
  for key, value in pairs(now) do
    peak[key] = math.max(peak[key] or 0, value)
  end
end

-- The reports and failure alerts the user would see: report lines of the console log, failures handed to the test
-- run in place of alerts, and alerts.
local consoleLog = (os.getenv("XDG_STATE_HOME") or (os.getenv("HOME") .. "/.local/state")) .. "/Pelisca/console.log"
local function reportLines()
  local count = 0
  for _, path in ipairs{consoleLog, os.getenv("SESSION_PROBE_STDERR")} do
    for _ in (readFile(path) or ""):gmatch("Report: ") do
      count = count + 1
    end
  end
  return count
end
local reportsBefore = reportLines()
local failures = {}
local handleException = Unittests_handleException
Unittests_handleException = function(message)
  failures[#failures + 1] = message
end
Harness.respond(function(d)
  failures[#failures + 1] = tostring(d.kind) .. " " .. tostring(d.title) .. ": " .. tostring(d.message)
  return d.kind == "alert" and 0 or nil
end)

local keys = KeyAnswers.start(sample)
local typeKey, typeUntil = keys.type, keys.typeUntil

local port = Session.port()
-- The slowest answer before the flood, while the program makes a first runtime's row as it will during the flood.
local first = Session.runtime("Before the flood.qvx")
local firstServed = typeUntil(function() return #PeliscaApp.runManager.runs == 1 end, 30)
for _ = 1, 3 do
  typeKey()
end
local before = keys.reset()
local flood = Session.idleConnections(floodSize)
local connected = typeUntil(flood.connected, 120)
local stalled = Session.stalledConnections(stalledSize)
local stalledConnected = typeUntil(stalled.connected, 120)
local runtime = Session.runtime("During the flood.qvx")
local served = typeUntil(function() return #PeliscaApp.runManager.runs == 2 end, 10)
local closed = typeUntil(function() return flood.closed() and stalled.closed() end, 60)
flood.stop()
stalled.stop()

local function hasRow(name)
  for _, run in ipairs(PeliscaApp.runManager.runs) do
    if run:getDisplayName() == name then
      return true
    end
  end
  return false
end
local whole = Session.heldConnections("whole", stalledSize)
local wholeConnected = typeUntil(whole.connected, 120)
local amid = Session.runtime("Amid stalled runs.qvx")
local servedAmid = typeUntil(function() return hasRow("Amid stalled runs.qvx") end, 20)
whole.stop()
local asking = Session.heldConnections("asking", stalledSize)
local askingConnected = typeUntil(asking.connected, 120)
local askingClosed = typeUntil(asking.closed, 60)
asking.stop()
local after = Session.runtime("After the floods.qvx")
local servedAfter = typeUntil(function() return hasRow("After the floods.qvx") end, 20)
for _ = 1, 5 do
  typeKey()  -- after the flood
end
local reports = reportLines() - reportsBefore
print(string.format("floods' peak: %d descriptors, %d threads, %d kB resident; slowest key %.2f s, %.2f s before",
  peak.descriptors, peak.threads, peak.residentKb, keys.slowest(), before))
runtime.stop()
first.stop()
amid.stop()
after.stop()
keys.stop()
Unittests_handleException = handleException

Check.isTrue(connected, "the " .. floodSize .. " connections on port " .. port .. " were made")
Check.isTrue(stalledConnected, "the " .. stalledSize .. " stalled connections were made")
Check.isTrue(firstServed, "the runtime before the flood has its row")
Check.isTrue(served, "the runtime connecting during the flood has its row")
Check.equal(PeliscaApp.runManager.runs[2] and PeliscaApp.runManager.runs[2]:getDisplayName(), "During the flood.qvx")
Check.isTrue(closed, "the program closed the connections that stopped short")
Check.isTrue(wholeConnected, "the " .. stalledSize .. " connections stalled after their version were made")
Check.isTrue(servedAmid, "the runtime connecting among them has its row")
Check.isTrue(askingConnected, "the " .. stalledSize .. " configuration requests were made")
Check.isTrue(askingClosed, "the program closed the configuration requests")
Check.isTrue(servedAfter, "the runtime connecting after the floods has its row")
local bound = math.min(10 * before + 1, 10)  -- a window that stops answering fails it however slow the start
Check.isTrue(keys.slowest() < bound, string.format("a key waited %.2f s for its answer (%.2f s before the flood)",
  keys.slowest(), before))
Check.isTrue(#failures <= 1, #failures .. " alerts: " .. table.concat(failures, "; "))
Check.isTrue(reports <= 1, reports .. " reports")
print("probe done")
