-- Floods of connections with the program at a limit of open files (SESSION_PROBE_FILES, soft and hard): a desktop's
-- 1024, or a high one. A thousand connections that send nothing and three hundred that stop after the stream signature
-- or inside the version object: a runtime connecting while they are held gets its row within seconds, the program
-- closes every one of them. Then three hundred that stop once their version object is whole, a runtime connecting among
-- them gets its row; three hundred configuration requests, all closed. Then, opened at once, peers that stop after
-- their version and 0 or 1 more bytes, a whole frame, or a frame and a part (300 of each, 500 at a high limit) and
-- 300 that start as runtimes do (the version, a name, five frames), all held: the program never runs out of
-- descriptors, and lets them all go: it accepts every connection, serves none and gives back their descriptors but for
-- the sessions it keeps. A runtime connecting then gets its row. A key typed through the X server is answered
-- throughout and after within ten times the slowest answer before the floods and two seconds (while a first runtime's
-- row was made: a loaded machine slows every answer alike), at most one alert or report comes, and SIGTERM ends the
-- program at the end. Prints the program's descriptors, threads and resident memory at the floods' peak.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "Session.lua")
local ProgramWatch = dofile(here .. "ProgramWatch.lua")
local Check = require "tests.Check"

local limit = tonumber(os.getenv("SESSION_PROBE_FILES"))
local floodSize = 1000
local stalledSize = 300
local trailingSize = limit >= 10000 and 500 or 300
local runtimesSize = 300

local watch = ProgramWatch.start(Session)
local reportsBefore = watch.reports()
local port = Session.port()
-- The slowest answer before the floods, while the program makes a first runtime's row as it will during them.
local first = Session.runtime("Before the flood.qvx")
local firstServed = watch.typeUntil(function() return #PeliscaApp.runManager.runs == 1 end, 30)
for _ = 1, 3 do
  watch.typeKey()
end
local before = watch.reset()

local flood = Session.idleConnections(floodSize)
local connected = watch.typeUntil(flood.connected, 120)
local stalled = Session.stalledConnections(stalledSize)
local stalledConnected = watch.typeUntil(stalled.connected, 120)
local runtime = Session.runtime("During the flood.qvx")
local served = watch.typeUntil(function() return #PeliscaApp.runManager.runs == 2 end, 10)
local secondRow = PeliscaApp.runManager.runs[2] and PeliscaApp.runManager.runs[2]:getDisplayName()
local closed = watch.typeUntil(function() return flood.closed() and stalled.closed() end, 60)
flood.stop()
stalled.stop()

local whole = Session.heldConnections("whole", stalledSize)
local wholeConnected = watch.typeUntil(whole.connected, 120)
local amid = Session.runtime("Amid stalled runs.qvx")
amid.frames(1)  -- as a runtime does at once: served while those that send nothing more wait
local servedAmid = watch.typeUntil(function() return watch.hasRow("Amid stalled runs.qvx") end, 20)
whole.stop()
local asking = Session.heldConnections("asking", stalledSize)
local askingConnected = watch.typeUntil(asking.connected, 120)
local askingClosed = watch.typeUntil(asking.closed, 60)
asking.stop()
local earlier = watch.reset()

local quiet = watch.figures()
local function sessions()
  return #PeliscaApp.runManager.runs + #PeliscaApp.runManager.pendingRuns
end
local quietSessions = sessions()
local trailing = {}
for _, bytes in ipairs{"0", "1", "frame", "frame+"} do
  trailing[#trailing + 1] = Session.trailingConnections(bytes, trailingSize)
end
trailing[#trailing + 1] = Session.heldConnections("runtimes", runtimesSize)
local function allConnected()
  for _, peers in ipairs(trailing) do
    if not peers.connected() then
      return false
    end
  end
  return true
end
local trailingConnected = watch.typeUntil(allConnected, 180)
for _ = 1, 20 do
  watch.typeKey()  -- while they are held
end
local atPeak = watch.figures()
for _, peers in ipairs(trailing) do
  peers.stop()
end
-- The floods are over once the program has accepted every connection they left with the kernel, serves none of them
-- (its threads are back where they were) and has let go of what it held for those it does not keep: its descriptors
-- are those before the last flood and two for each session added since (its capture's claim and the room for the
-- record of a cut). Until then a runtime may find no descriptors left to serve it with, as the floods' peers do.
local stopped = Harness.now()
local threadsBack = false  -- once seen: the program's own threads come and go
local left = {}
local drained = watch.typeUntil(function()
  left = watch.figures()
  left.unaccepted = Session.unaccepted()
  left.kept = quiet.descriptors + 2 * (sessions() - quietSessions)
  threadsBack = threadsBack or left.threads <= quiet.threads + 4
  return threadsBack and left.unaccepted == 0 and left.descriptors <= left.kept + 8
end, 420)
local drainSeconds = Harness.now() - stopped
local after = Session.runtime("After the floods.qvx")
after.frames(1)  -- as a runtime does at once
local servedAfter = watch.typeUntil(function() return watch.hasRow("After the floods.qvx") end, 120)
if not servedAfter then
  print("the console log's end:\n" .. string.sub(Session.readFile(watch.consoleLogPath) or "", -4000))
end
for _ = 1, 5 do
  watch.typeKey()  -- after the floods
end
local trailingSlowest = watch.reset()
local reports = watch.reports() - reportsBefore
local peak = watch.peak
print(string.format("floods' peak: %d descriptors, %d threads, %d kB resident (%d, %d at the last flood's end); "
  .. "slowest key %.2f s, %.2f s in the last flood and after, %.2f s before; the last flood drained in %.1f s",
  peak.descriptors, peak.threads, peak.residentKb, atPeak.descriptors, atPeak.threads, earlier, trailingSlowest, before,
  drainSeconds))
runtime.stop()
first.stop()
amid.stop()
after.stop()
watch.stop()

Check.isTrue(connected, "the " .. floodSize .. " connections on port " .. port .. " were made")
Check.isTrue(stalledConnected, "the " .. stalledSize .. " stalled connections were made")
Check.isTrue(firstServed, "the runtime before the flood has its row")
Check.isTrue(served, "the runtime connecting during the flood has its row")
Check.equal(secondRow, "During the flood.qvx")
Check.isTrue(closed, "the program closed the connections that stopped short")
Check.isTrue(wholeConnected, "the " .. stalledSize .. " connections stalled after their version were made")
Check.isTrue(servedAmid, "the runtime connecting among them has its row")
Check.isTrue(askingConnected, "the " .. stalledSize .. " configuration requests were made")
Check.isTrue(askingClosed, "the program closed the configuration requests")
Check.isTrue(trailingConnected, "the peers that stop after their version and more were made")
Check.isTrue(peak.descriptors < limit, "the program ran out of descriptors: " .. peak.descriptors .. " of " .. limit)
Check.isTrue(drained, string.format("the program has not let the last flood go: %d threads (%d before it), %s "
  .. "connections not accepted, %d descriptors (%d before it and two for each of %d sessions added since)",
  left.threads, quiet.threads, tostring(left.unaccepted), left.descriptors, quiet.descriptors,
  sessions() - quietSessions))
Check.isTrue(servedAfter, string.format("the runtime connecting after the floods has its row (%d sessions, %d runs "
  .. "pending)", #PeliscaApp.runManager.runs, #PeliscaApp.runManager.pendingRuns))
-- A window that stops answering fails it however slow the start.
local bound = math.min(ProgramWatch.keyBound(before, 10), 10)
Check.isTrue(earlier < bound, string.format("a key waited %.2f s for its answer (%.2f s before the flood)", earlier,
  before))
Check.isTrue(trailingSlowest < bound, string.format("a key waited %.2f s for its answer in the last flood or "
  .. "after it (%.2f s before the floods)", trailingSlowest, before))
Check.isTrue(#watch.failures <= 1, #watch.failures .. " alerts: " .. table.concat(watch.failures, "; "))
Check.isTrue(reports <= 1, reports .. " reports")
watch.endBySigterm()
