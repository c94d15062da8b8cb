-- Connections made and closed one after another as fast as a peer can, every other one after its version object, for
-- SESSION_CHURN_SECONDS (30 by default; the five-minute form is 300), with the program at a limit of open files
-- (SESSION_PROBE_FILES): a key typed through the X server is answered throughout about as fast as before the churn,
-- the program's script heap comes back to where it was after a warm-up churn, less than 2 bytes a connection above
-- it, and its resident memory to less than 256 bytes a connection above it (nothing is kept for a connection that
-- brought no frame; the resident size of the sanitizer build moves by up to 90 bytes a connection with its
-- allocator's pools, so the native heap is measured closely by the listener's own tests), its console log grows by a
-- bounded amount, a runtime connecting after the churn gets its row, and SIGTERM ends the program at the end. Then,
-- over the memory limit, churns are refused and told once per episode; an episode ends with a runtime served again.
-- Prints how many connections were made and the figures before and after.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "Session.lua")
local ProgramWatch = dofile(here .. "ProgramWatch.lua")
local Check = require "tests.Check"

local seconds = tonumber(os.getenv("SESSION_CHURN_SECONDS")) or 30
local warmUpSeconds = 5
local logBound = 64 * 1024
local bytesPerConnection = 256
local scriptBytesPerConnection = 2

local watch = ProgramWatch.start(Session)
local reportsBefore = watch.reports()
Session.port()
local first = Session.runtime("Before the churn.qvx")
first.frames(3)
local firstServed = watch.typeUntil(function() return watch.hasRow("Before the churn.qvx") end, 30)
for _ = 1, 3 do
  watch.typeKey()
end
-- What the first connections take for good (the allocator's pools, caches of the first use) is not counted.
local warmUp = Session.churn(warmUpSeconds)
local threadsBefore = watch.figures().threads
local warmedUp = watch.typeUntil(warmUp.done, warmUpSeconds + 120)
watch.typeUntil(function() return watch.figures().threads <= threadsBefore end, 10)  -- its last connections ended
local before = watch.reset()
collectgarbage("collect")
local start = watch.figures()
local scriptStartKb = collectgarbage("count")
local logStart = watch.consoleBytes()

local churn = Session.churn(seconds)
local churned = watch.typeUntil(churn.done, seconds + 120)
local during = watch.reset()
local logGrowth = watch.consoleBytes() - logStart
local atEnd = watch.figures()
-- What the connections took is given back once the program has seen the last of them.
local function nearStart()
  collectgarbage("collect")
  return (watch.figures().residentKb - start.residentKb) * 1024 < churn.made() * bytesPerConnection
end
local memoryBack = watch.typeUntil(nearStart, 30)
local final = watch.figures()
collectgarbage("collect")
local scriptFinalKb = collectgarbage("count")
local scriptBack = (scriptFinalKb - scriptStartKb) * 1024 < churn.made() * scriptBytesPerConnection
local failuresOfChurn = #watch.failures

-- Over the memory limit, `churnSeconds` of connections are refused, and the refusals told once; the log grows by
-- little. The tell, and the row of the runtime after it, come behind the notifications of the connections before
-- them, which a loaded machine leaves the scripts to handle long after the churn: they are waited for while those are
-- handled.
local function refusedEpisode(name, churnSeconds)
  local told, logBefore = #watch.failures, watch.consoleBytes()
  Telemetry.setMemoryLimit(0)
  local refused = Session.churn(churnSeconds)
  local ended = watch.typeUntil(refused.done, churnSeconds + 120)
  watch.typeUntil(function() return #watch.failures > told end, 10, watch.notifications)
  Telemetry.setMemoryLimit(math.floor(PeliscaApp.preferences:get("General.memoryLimit") * 1024 ^ 3 + 0.5))
  local after = Session.runtime(name)
  local served = watch.typeUntil(function() return watch.hasRow(name) end, 30, watch.notifications)
  return {ended = ended, made = refused.made(), told = #watch.failures - told, served = served, runtime = after,
    logGrowth = watch.consoleBytes() - logBefore}
end
local refusals = {refusedEpisode("After the churn.qvx", 3), refusedEpisode("After the refusals.qvx", 1)}
local reports = watch.reports() - reportsBefore
print(string.format("churn of %s connections in %d s: resident %d kB before, %d kB at its end, %d kB after; "
  .. "%d descriptors and %d threads before, %d and %d at its end; console log +%d bytes; slowest key %.2f s, %.2f s "
  .. "before", tostring(churn.made()), seconds, start.residentKb, atEnd.residentKb, final.residentKb,
  start.descriptors, start.threads, atEnd.descriptors, atEnd.threads, logGrowth, during, before))
print(string.format("script heap %.0f kB before the churn, %.0f kB after", scriptStartKb, scriptFinalKb))
for _, episode in ipairs(refusals) do
  print(string.format("over the memory limit: %s connections refused, told %d times, console log +%d bytes",
    tostring(episode.made), episode.told, episode.logGrowth))
end
first.stop()
for _, episode in ipairs(refusals) do
  episode.runtime.stop()
end
watch.stop()

Check.isTrue(firstServed, "the runtime before the churn has its row")
Check.isTrue(warmedUp, "the warm-up churn ended")
Check.isTrue(churned, "the churn ended")
Check.isTrue(memoryBack, string.format("resident memory %d kB after %s connections, %d kB before: %d bytes a "
  .. "connection", final.residentKb, tostring(churn.made()), start.residentKb,
  (final.residentKb - start.residentKb) * 1024 / math.max(churn.made() or 1, 1)))
Check.isTrue(scriptBack, string.format("script heap %.0f kB after %s connections, %.0f kB before", scriptFinalKb,
  tostring(churn.made()), scriptStartKb))
Check.isTrue(logGrowth < logBound, "the console log grew by " .. logGrowth .. " bytes")
Check.isTrue(during < ProgramWatch.keyBound(before, 1),
  string.format("a key waited %.2f s for its answer (%.2f s before the churn)", during, before))
Check.isTrue(failuresOfChurn <= 1, failuresOfChurn .. " alerts: " .. table.concat(watch.failures, "; "))
for i, episode in ipairs(refusals) do
  Check.isTrue(episode.ended, "the churn over the memory limit ended")
  Check.isTrue(episode.told == 1, string.format("%s connections refused over the memory limit were told %d times",
    tostring(episode.made), episode.told))
  Check.isTrue(episode.logGrowth < 4096, "the console log grew by " .. episode.logGrowth .. " bytes")
  Check.isTrue(episode.served, "the runtime connecting after refusals " .. i .. " has its row")
end
Check.isTrue(reports <= 1, reports .. " reports")
watch.endBySigterm()
