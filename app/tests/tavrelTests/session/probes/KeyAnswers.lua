-- Keys typed through the X server and the seconds each waits for its answer: ctrl+m, recorded in place of its command.
-- A key's wait ends when its command runs, not at the test's next turn: on a loaded machine the program's ticks come
-- late while its events are still taken at once. Nor does it count the time the program's main thread stood ready to
-- run while the machine ran other work: a loaded machine stretches every piece of the program's work, while a wait
-- the program makes (a long piece of work, a blocked thread) stays.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local commands = require "commands.AppCmdAttachment"
local Schedstat = require "lua.Schedstat"

local KeyAnswers = {}

local keyCommand = commands.commandIDs.WINDOW_CONFIGURATION  -- ctrl+m
-- A key not answered within this many seconds counts as answered then.
local longest = 20

-- The seconds the calling thread (the main thread) has stood ready to run while others ran; 0 where the system does
-- not count them.
local function secondsReady()
  local _, ready = Schedstat.read()
  return ready or 0
end

-- The longest a key may wait where it waited `before` seconds at most before: `times` that and two seconds, as the
-- program shares a loaded machine with its peers; a window that stops answering waits longer.
function KeyAnswers.bound(before, times)
  return times * before + 2
end

-- Starts recording the key's command; `afterEach`, when given, is called after each key's answer. The keys:
-- type() types one and waits for its answer, typeUntil(condition, seconds[, progress]) types keys until the condition
-- holds or the seconds pass (given progress, the seconds in which progress() gave one value: the work waited for goes
-- on however slowly a loaded machine lets it) and tells whether it held, slowest() is the slowest answer since the last
-- reset() (which returns it), stop() gives the command back.
function KeyAnswers.start(afterEach)
  local answered, answeredAt, readyAtAnswer, slowest = 0, 0, 0, 0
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
      answeredAt, readyAtAnswer = Harness.now(), secondsReady()
      return {isHandled = true}
    end
    return handle(self, id, ...)
  end

  local keys = {}
  function keys.type()
    local before = answered
    Check.isTrue(os.execute("xdotool search --limit 1 --classname pelisca windowfocus --sync key --clearmodifiers "
      .. "ctrl+m") == 0, "xdotool sent the key")
    local start, readyAtStart = Harness.now(), secondsReady()
    while answered == before and Harness.now() - start < longest do
      Harness.pump()
    end
    slowest = math.max(slowest, answered == before and longest or answeredAt - start - (readyAtAnswer - readyAtStart))
    if afterEach then
      afterEach()
    end
  end
  function keys.typeUntil(condition, seconds, progress)
    Waiting.onProgress(function()
      keys.type()
      return condition()
    end, progress, seconds)
    return condition()
  end
  function keys.slowest()
    return slowest
  end
  function keys.reset()
    local value = slowest
    slowest = 0
    return value
  end
  function keys.stop()
    commands.doCommandEnable, commands.doCommandHandle = enable, handle
  end
  return keys
end

return KeyAnswers
