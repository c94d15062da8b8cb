-- A run of test cases as coroutines on the program's idle ticks: each tick resumes the waiting case, then starts
-- the next ones until a case waits or the tick's slice is used; errors reported by the program fail the case
-- they happen in, or the run when no case is running.
local CaseThreads = require "lua.CaseThreads"
local Runner = require "tests.Runner"

local CaseRun = {}
CaseRun.__index = CaseRun

-- Time given to cases that do not wait, per tick, so that the window stays responsive.
local sliceSeconds = 0.05

-- entries: {where, body = function} or {where, problem = MESSAGE}; tally: a Runner tally; announce (optional) is
-- called with the place of each case as it starts and with nil as it ends.
function CaseRun.new(entries, tally, now, announce)
  return setmetatable({entries = entries, tally = tally, now = now, announce = announce or function() end,
                       index = 0, current = nil, ended = false}, CaseRun)
end

-- The cases not yet ended, the running one included.
function CaseRun:left()
  return #self.entries - self.index + (self.current and 1 or 0)
end

function CaseRun:failed()
  return self.tally.failed > 0
end

function CaseRun:runningCase()
  return self.current and self.current.entry.where
end

-- The coroutine of the running case (also while it waits), else nil.
function CaseRun:runningThread()
  return self.current and self.current.thread
end

function CaseRun:start(entry)
  if entry.problem then
    self.tally.fail(entry.where, entry.problem)
    return
  end
  local case = {entry = entry}
  case.thread = CaseThreads.create(case, entry.body)
  self.current = case
  self.announce(entry.where)
end

-- Resumes the running case; true when it ended.
function CaseRun:resume()
  local case = self.current
  local ok, message = coroutine.resume(case.thread)
  if coroutine.status(case.thread) ~= "dead" then
    return false
  end
  self.current = nil
  self.announce(nil)
  if not ok and not Runner.skipReason(message) then
    message = debug.traceback(case.thread, tostring(message))
  elseif ok and case.failure then
    ok, message = false, case.failure
  end
  self.tally.record(case.entry.where, ok, message)
  return true
end

function CaseRun:tick()
  local sliceEnd = self.now() + sliceSeconds
  repeat
    if not self.current then
      self.index = self.index + 1
      local entry = self.entries[self.index]
      if not entry then
        self.index = #self.entries
        self.ended = true
        return
      end
      self:start(entry)
    end
    if self.current and not self:resume() then
      return
    end
  until self.now() > sliceEnd
end

-- An error the program reported as it was raised: one raised in the running case's coroutines is the case's
-- business (caught there, or ending the case when it reaches the case's end); any other fails the running case, or
-- the run between cases.
function CaseRun:reportError(message)
  local case = self.current
  if case and CaseThreads.owner(coroutine.running()) == case then
    return
  end
  if case then
    case.failure = case.failure or tostring(message)
  else
    self.tally.fail("outside a case", message)
  end
end

return CaseRun
