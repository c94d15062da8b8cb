-- What the memory-limit probes share: the failures the program tells, taken in place of its alerts, the refusals of a
-- session among them, and the resident memory the limit is judged by.
local MemoryLimitWatch = {}

local refusedText = "Could not open a session because Pelisca has reached the memory limit"

-- The list the failures told from now on go to.
function MemoryLimitWatch.failuresTold()
  local told = {}
  Unittests_handleException = function(message)
    told[#told + 1] = tostring(message)
  end
  return told
end

-- How many of the failures told are refusals of a session over the limit.
function MemoryLimitWatch.refusals(told)
  local count = 0
  for _, message in ipairs(told) do
    if message:find(refusedText, 1, true) then
      count = count + 1
    end
  end
  return count
end

-- The resident memory the limit is judged by, in bytes.
function MemoryLimitWatch.resident()
  return General.getRealMemoryInUse() * 1024 * 1024
end

return MemoryLimitWatch
