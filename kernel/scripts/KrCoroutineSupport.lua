-- Records which thread resumed each coroutine while it runs, so that a traceback of a halted
-- coroutine can go on in its caller: registry "KrDebuggerCoroutineCallers", weak by coroutine.
local registry = debug.getregistry()
local callers = setmetatable({}, { __mode = "k" })
registry.KrDebuggerCoroutineCallers = callers

local resume, running = coroutine.resume, coroutine.running

local function restore(co, previous, ...)
  callers[co] = previous
  return ...
end

coroutine.resume = function(co, ...)
  local previous = callers[co]
  if type(co) == "thread" then
    callers[co] = running()
  end
  return restore(co, previous, resume(co, ...))
end
