-- Which test case a coroutine belongs to: the case's own coroutine, and every coroutine made while one of its
-- coroutines runs. Installing it makes coroutine.create and coroutine.wrap note the maker.
local CaseThreads = {}

local owners = setmetatable({}, {__mode = "k"})
local create, resume = coroutine.create, coroutine.resume

-- The case's own coroutine running body.
function CaseThreads.create(case, body)
  local thread = create(body)
  owners[thread] = case
  return thread
end

-- The case the thread belongs to, or nil (also for the main thread, nil).
function CaseThreads.owner(thread)
  return thread and owners[thread]
end

local function passOn(ok, ...)
  if not ok then
    error((...), 0)
  end
  return ...
end

function CaseThreads.install()
  coroutine.create = function(body)
    local thread = create(body)
    owners[thread] = CaseThreads.owner(coroutine.running())
    return thread
  end
  -- As the library's wrap: an error in the coroutine is raised again, as it is, where the function was called.
  coroutine.wrap = function(body)
    local thread = coroutine.create(body)
    return function(...)
      return passOn(resume(thread, ...))
    end
  end
end

return CaseThreads
