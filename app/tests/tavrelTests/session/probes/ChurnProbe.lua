-- Connections made and closed one after another as fast as a peer can, every other one after its version object, for
-- SESSION_CHURN_SECONDS (30 by default; the five-minute form is 300), with the program at a limit of open files
-- (SESSION_PROBE_FILES): a key typed through the X server is answered throughout about as fast as before the churn,
-- the program's resident memory comes back near where it was before (nothing is kept for a connection that brought
-- no frame), its console log grows by a bounded amount, a runtime connecting after the churn gets its row, and
-- SIGTERM ends the program at the end. Prints how many connections were made and the figures before and after.
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local Session = dofile(here .. "Session.lua")
local ProgramWatch = dofile(here .. "ProgramWatch.lua")
local Check = require "tests.Check"

local seconds = tonumber(os.getenv("SESSION_CHURN_SECONDS")) or 30
local logBound = 64 * 1024

local watch = ProgramWatch.start(Session)
local reportsBefore = watch.reports()
Session.port()
local first = Session.runtime("Before the churn.qvx")
first.frames(3)
local firstServed = watch.typeUntil(function() return watch.hasRow("Before the churn.qvx") end, 30)
for _ = 1, 3 do
  watch.typeKey()
end
local before = watch.reset()
collectgarbage("collect")
local start = watch.figures()
local logStart = watch.consoleBytes()

local churn = Session.churn(seconds)
local churned = watch.typeUntil(churn.done, seconds + 120)
local during = watch.reset()
local logGrowth = watch.consoleBytes() - logStart
local atEnd = watch.figures()
-- What the connections took is given back once the program has seen the last of them.
local function nearStart()
  collectgarbage("collect")
  return watch.figures().residentKb <= start.residentKb + 64 * 1024
end
local memoryBack = watch.typeUntil(nearStart, 30)
local final = watch.figures()
local after = Session.runtime("After the churn.qvx")
local servedAfter = watch.typeUntil(function() return watch.hasRow("After the churn.qvx") end, 30)
local reports = watch.reports() - reportsBefore
print(string.format("churn of %s connections in %d s: resident %d kB before, %d kB at its end, %d kB after; "
  .. "%d descriptors and %d threads before, %d and %d at its end; console log +%d bytes; slowest key %.2f s, %.2f s "
  .. "before", tostring(churn.made()), seconds, start.residentKb, atEnd.residentKb, final.residentKb,
  start.descriptors, start.threads, atEnd.descriptors, atEnd.threads, logGrowth, during, before))
first.stop()
after.stop()
watch.stop()

Check.isTrue(firstServed, "the runtime before the churn has its row")
Check.isTrue(churned, "the churn ended")
Check.isTrue(memoryBack, string.format("resident memory %d kB after the churn, %d kB before", final.residentKb,
  start.residentKb))
Check.isTrue(logGrowth < logBound, "the console log grew by " .. logGrowth .. " bytes")
Check.isTrue(servedAfter, "the runtime connecting after the churn has its row")
Check.isTrue(during < ProgramWatch.keyBound(before, 1),
  string.format("a key waited %.2f s for its answer (%.2f s before the churn)", during, before))
Check.isTrue(#watch.failures <= 1, #watch.failures .. " alerts: " .. table.concat(watch.failures, "; "))
Check.isTrue(reports <= 1, reports .. " reports")
watch.endBySigterm()
