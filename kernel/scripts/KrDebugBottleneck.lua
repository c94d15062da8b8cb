-- The debugger's request thread: resumed with (path, query, body) for every HTTP request, it
-- yields the response text, a script that returns the answer table. It keeps the debugged
-- threads (one per universe) from the messages of the debug queue and hands work to halted ones.
-- Resumed with (nil, nil, "shutdown"), it lets every halted thread run and ends.
-- Work for a halted thread, breakpoint commands and main-thread code carry this thread's queue of
-- replies and a serial; their answer is {serial, value = ...} or {serial, error = text}.
local native = ...
local archive = native.archiveTable
local debugQueue = native.debugQueue
local kernel = native.kernel

local error, ipairs, pairs, pcall, setfenv = error, ipairs, pairs, pcall, setfenv
local loadstring = native.loadText
local tonumber, tostring, type, unpack = tonumber, tostring, type, unpack
local format, remove, sort = string.format, table.remove, table.sort

-- Halted threads answer within this many seconds, or the request fails.
local answerTimeout = 30

local threads = {}  -- by id: {name, id, breakpointQueue}
local halted = {}   -- in the order they halted: {id, responseQueue, reason}
local mainThreadCodeRunner
local replies = kernel.newTransitQueue()
local serial = 0
local shutDown = false

local function errorResult(text, code)
  return { message = "error", text, code = code }
end

local function haltedIndex(id)
  for i, entry in ipairs(halted) do
    if entry.id == id then
      return i
    end
  end
end

-- The halted thread of that id, or the first halted thread.
local function haltedThread(id)
  return halted[haltedIndex(id) or 1]
end

local function forget(id)
  local index = haltedIndex(id)
  if index then
    remove(halted, index)
  end
end

local function shutdown()
  if shutDown then
    return
  end
  shutDown = true
  for _, entry in ipairs(halted) do
    pcall(entry.responseQueue.enqueue, entry.responseQueue, { stepIntent = "Run" })
  end
  halted = {}
  if mainThreadCodeRunner then
    pcall(mainThreadCodeRunner.enqueue, mainThreadCodeRunner, "shutdown")
  end
end

local messages = {}

-- Messages about a thread carry its id.
function messages.halt(message)
  if type(message.id) ~= "number" then
    return
  end
  forget(message.id)
  halted[#halted + 1] = { id = message.id, responseQueue = message.responseQueue, reason = message.reason }
end

function messages.newThread(message)
  if type(message.id) ~= "number" then
    return
  end
  threads[message.id] = { name = message.name, id = message.id, breakpointQueue = message.breakpointQueue }
end

function messages.threadTerminate(message)
  if type(message.id) ~= "number" then
    return
  end
  threads[message.id] = nil
  forget(message.id)
end

function messages.mainThreadCodeRunner(message)
  local runner = message.mainThreadCodeRunner
  mainThreadCodeRunner = type(runner) == "table" and runner.queue or runner
end

messages.shutdown = shutdown

local function readDebugQueue()
  while true do
    local message = debugQueue:dequeue(false)
    if message == nil then
      return
    end
    local handler = type(message) == "table" and messages[message.message]
    if handler then
      handler(message)
    end
  end
end

-- The answer with this serial on the replies queue; earlier answers that came too late are dropped.
local function awaitReply(expected, timeout)
  while true do
    local answer = replies:dequeue(true, timeout)
    if answer == nil then
      return nil
    elseif type(answer) == "table" and answer.serial == expected then
      return answer
    end
  end
end

local function nextSerial()
  serial = serial + 1
  return serial
end

-- Commands ---------------------------------------------------------------------------------------

local function number(name, default, required)
  return { name = name, type = "number", default = default, required = required }
end

local function text(name, default, required)
  return { name = name, type = "string", default = default, required = required }
end

local function any(name)
  return { name = name }
end

-- Work done by a halted thread: its answer's value, or an error.
local function askHalted(command, parameters)
  local thread = haltedThread(parameters.thread)
  if not thread then
    return errorResult(format("Can't get %s.  Thread %d is not currently halted.", command, parameters.thread),
      "nothalted")
  end
  local expected = nextSerial()
  thread.responseQueue:enqueue({ message = command, parameters = parameters, resultQueue = replies,
    serial = expected })
  local answer = awaitReply(expected, answerTimeout)
  if answer == nil then
    return errorResult(format("Thread %d did not answer.", thread.id))
  elseif answer.error ~= nil then
    return errorResult(answer.error)
  end
  return { message = command, answer.value }
end

local function continueThreads(command, parameters, all)
  if #halted == 0 then
    return errorResult(format("Can't continue.  Thread %d is not currently halted.", parameters.thread), "nothalted")
  end
  local chosen = { haltedThread(parameters.thread) }
  if all then
    chosen = { unpack(halted) }
  end
  for _, thread in ipairs(chosen) do
    thread.responseQueue:enqueue({ stepIntent = parameters.step, args = not all and parameters.args or nil })
    forget(thread.id)
  end
  return { message = command, "ok" }
end

-- Running threads take the command at their next poll, halted ones at once; each answer is
-- awaited for 1/count seconds and the first one is the result.
local function setClearBreakpoint(command, parameters)
  local request = {
    message = command, chunkName = parameters.chunkName, set = parameters.set, lineNumber = parameters.lineNumber,
    code = parameters.code, resultQueue = replies, serial = nextSerial(),
  }
  local count = 0
  for id, thread in pairs(threads) do
    if parameters.optThreadId == nil or parameters.optThreadId == id then
      local halt = halted[haltedIndex(id) or 0]
      local queue = halt and halt.responseQueue or thread.breakpointQueue
      queue:enqueue(request)
      count = count + 1
    end
  end
  local first
  for _ = 1, count do
    local answer = awaitReply(request.serial, 1 / count)
    if answer and first == nil then
      first = answer.value
    end
  end
  return { message = command, first }
end

local function runMainThreadCode(command, parameters)
  if mainThreadCodeRunner == nil then
    return errorResult("mainThreadCodeRunner == nil")
  end
  local expected = nextSerial()
  mainThreadCodeRunner:enqueue({ message = "runMainThreadCode", code = parameters.code, queue = replies,
    serial = expected })
  local answer = awaitReply(expected, answerTimeout)
  if answer == nil then
    return errorResult("The main thread did not answer.")
  end
  return { message = command, answer.value }
end

local function listThreads(command)
  local list = {}
  for _, thread in pairs(threads) do
    list[#list + 1] = { name = thread.name, id = thread.id, halted = haltedIndex(thread.id) ~= nil }
  end
  sort(list, function(a, b)
    return a.id < b.id
  end)
  return { message = command, list }
end

local function toggle(get, set)
  return function(command)
    set(not get())
    return { message = command, get() }
  end
end

local commands = {
  ["/stack"] = { parameters = { number("level", 1), number("thread", 1) }, run = askHalted },
  ["/code"] = { parameters = { number("level", 1), number("thread", 1) }, run = askHalted },
  ["/traceback"] = { parameters = { number("thread", 1) }, run = askHalted },
  ["/objectInfo"] = { parameters = { number("marshal_value", nil, true), number("thread", 1) }, run = askHalted },
  ["/runLua"] = { parameters = { text("code", nil, true), number("level", 1), number("thread", 1) }, run = askHalted },
  ["/toggleBreakOnThrow"] = { parameters = {}, run = toggle(native.ZtGetBreakOnThrow, native.ZtSetBreakOnThrow) },
  ["/toggleBreakOnHalt"] = { parameters = {}, run = toggle(native.ZtGetBreakOnHalt, native.ZtSetBreakOnHalt) },
  ["/continue"] = {
    parameters = { number("thread", 1), text("step", "Run"), any("args") },
    run = function(command, parameters)
      return continueThreads(command, parameters, false)
    end,
  },
  ["/continueAll"] = {
    parameters = { number("thread", 1), text("step", "Run") },
    run = function(command, parameters)
      return continueThreads(command, parameters, true)
    end,
  },
  ["/kill"] = { parameters = {}, run = native.exitProcess },
  ["/pause"] = {
    parameters = {},
    run = function(command)
      native.haltAllThreads(true)
      return { message = command, "ok" }
    end,
  },
  ["/listThreads"] = { parameters = {}, run = listThreads },
  ["/runMainThreadCode"] = { parameters = { text("code", nil, true) }, run = runMainThreadCode },
  ["/setClearBreakpoint"] = {
    parameters = {
      text("chunkName", nil, true), number("set", nil, true), number("lineNumber", nil, true), number("optThreadId"),
      text("code"),
    },
    run = setClearBreakpoint,
  },
}

-- A POST body assigns the argument table to s; it runs in an empty environment and within a time
-- budget, and a function it gives is called for the table (a few times at most).
local function argumentsOf(body)
  if body == nil then
    return {}
  end
  local chunk, problem = loadstring(body .. " return s", "debug query")
  if not chunk then
    error(problem, 0)
  end
  setfenv(chunk, {})
  local ok, arguments = native.runWithinBudget(function()
    local arguments = chunk()
    for _ = 1, 100 do
      if type(arguments) ~= "function" then
        break
      end
      arguments = arguments()
    end
    return arguments
  end)
  if not ok then
    error(arguments, 0)
  end
  return type(arguments) == "table" and arguments or {}
end

local function checkedParameters(name, declared, given)
  local parameters = {}
  for _, parameter in ipairs(declared) do
    local value = given[parameter.name]
    if value == nil then
      if parameter.required then
        error(format("Missing required %s parameter '%s' for command '%s'", parameter.type, parameter.name, name), 0)
      end
      value = parameter.default
    elseif parameter.type == "number" then
      value = tonumber(value)
      if value == nil then
        error(format("The required %s parameter '%s' for command '%s' must be a valid number", parameter.type,
          parameter.name, name), 0)
      end
    end
    parameters[parameter.name] = value
  end
  return parameters
end

local function answer(path, body)
  if shutDown then
    return errorResult("The debugger has shut down.")
  end
  local command = commands[path]
  if not command then
    return errorResult(format("Command '%s' not understood", tostring(path)))
  end
  local name = path:sub(2)
  local ok, result = pcall(function()
    return command.run(name, checkedParameters(name, command.parameters, argumentsOf(body)))
  end)
  if not ok then
    return errorResult(tostring(result))
  end
  return result
end

local function encode(result)
  local kind = type(result)
  if kind == "table" then
    local ok, text = pcall(archive, result)
    if ok then
      return "return " .. text
    end
    return "return " .. archive(errorResult(text))
  elseif kind == "string" then
    return "return " .. format("%q", result)
  end
  return "return " .. tostring(result)
end

-- The answer when even an error answer could not be made (memory ran out, say).
local failedResponse = 'return {\n\t"The request failed.",\n\tmessage = "error",\n}'

local function respond(path, body)
  local ok, problem = pcall(readDebugQueue)
  return encode(ok and answer(path, body) or errorResult(tostring(problem)))
end

local path, query, body = coroutine.yield()
while path ~= nil do
  local ok, response = pcall(respond, path, body)
  if not ok then
    pcall(collectgarbage)  -- what the failed request left frees the memory for the next one
  end
  path, query, body = coroutine.yield(ok and response or failedResponse)
end
pcall(readDebugQueue)
shutdown()
while replies:dequeue(false) ~= nil do
end
