-- The debug loop of one debugged universe, on a thread of its own. It announces the universe to
-- the debugger, then is resumed by the kernel with ("halt", thread, reason) when a thread of the
-- universe stops, or with ("applyBreakpoints", thread) when breakpoint commands wait; it yields
-- the step intention (and its argument) with which the thread goes on.
local native = ...
local activate = native.activateRemoteLuaDebugger
local deactivate = native.deactivateRemoteLuaDebugger
local setBreakpointInFunctions = native.setBreakpoint
local pullBreakpoints = native.pullBreakpointsFromOstrel
local kernel = native.kernel
local threadId = native.threadId
local log = native.log

local debug, string, table, math = debug, string, table, math
local error, getfenv, ipairs, next, pcall, rawget = error, getfenv, ipairs, next, pcall, rawget
local loadstring = native.loadText
local cocreate, coresume = coroutine.create, coroutine.resume
local select, setfenv, setmetatable, tostring, type = select, setfenv, setmetatable, tostring, type
local globals = getfenv(1)
local registry = debug.getregistry()

-- Breakpoints -----------------------------------------------------------------------------------

registry.breakpoints = {}

local function sameBreakpoint(entry, chunkName, lineNumber)
  return entry.chunkName == chunkName and entry.lineNumber == lineNumber
end

-- Keeps the universe's list and sets or clears the halts; the number of functions changed.
local function setBreakpoint(chunkName, lineNumber, set, code)
  local list = registry.breakpoints
  if set then
    local found = false
    for _, entry in ipairs(list) do
      if sameBreakpoint(entry, chunkName, lineNumber) then
        entry.code, found = code, true
      end
    end
    if not found then
      list[#list + 1] = { chunkName = chunkName, lineNumber = lineNumber, code = code }
    end
  else
    for i = #list, 1, -1 do
      if sameBreakpoint(list[i], chunkName, lineNumber) then
        table.remove(list, i)
      end
    end
  end
  return setBreakpointInFunctions(chunkName, lineNumber, set)
end

-- A command {chunkName, lineNumber, set (1 sets), code, resultQueue, serial} answered with the
-- number of functions changed.
local function applyBreakpointCommand(command)
  local ok, count = pcall(function()
    if type(command.chunkName) ~= "string" or type(command.lineNumber) ~= "number" then
      error("a breakpoint needs a chunk name and a line number", 0)
    end
    return setBreakpoint(command.chunkName, command.lineNumber, command.set == 1, command.code)
  end)
  if not ok then
    log("Failed to apply breakpoint: " .. tostring(count))
  end
  if command.resultQueue then
    command.resultQueue:enqueue({ serial = command.serial, value = ok and count or nil })
  end
end

-- The list {{chunkName, lineNumber, code}, ...} the IDE keeps, read in an empty environment.
local function loadPulledBreakpoints(text)
  local chunk, problem = loadstring(text .. " return s", "ostrel breakpoints")
  if not chunk then
    error(problem, 0)
  end
  setfenv(chunk, {})
  local list = chunk()
  if type(list) ~= "table" then
    error("Result not a table", 0)
  end
  return list
end

local function addPulledBreakpoints(text)
  local ok, list = pcall(loadPulledBreakpoints, text)
  if not ok then
    log("Failed to load breakpoints: " .. tostring(list))
    return
  end
  for _, entry in ipairs(list) do
    if type(entry) == "table" and type(entry.chunkName) == "string" and type(entry.lineNumber) == "number" then
      local code = type(entry.code) == "string" and entry.code or nil
      local count = setBreakpoint(entry.chunkName, entry.lineNumber, true, code)
      log(string.format("Adding breakpoint %s:%d (%d found)", entry.chunkName, entry.lineNumber, count))
    else
      log("Failed to load breakpoints: an entry without a chunk name and a line number")
    end
  end
end

if threadId == 0 then
  local text, problem = pullBreakpoints()
  if text then
    addPulledBreakpoints(text)
  elseif problem then
    log("Failed to load breakpoints: " .. problem)
  end
end

local debugQueue = kernel.getDebugQueue()
local breakpointQueue = kernel.newTransitQueue()
local responseQueue = kernel.newTransitQueue()
registry.debugQueue = debugQueue
registry.breakpointQueue = breakpointQueue

local function applyQueuedBreakpoints()
  for _ = 1, 10000 do
    local command = breakpointQueue:dequeue(false)
    if command == nil then
      return
    end
    applyBreakpointCommand(command)
  end
end

-- Inspecting a halted thread ---------------------------------------------------------------------

-- Objects handed out by number for the current halt; levels of the halted thread and its callers.
local inspector = { objects = {}, numbers = {}, levels = {} }

local function resetInspector(thread)
  inspector = { objects = {}, numbers = {}, levels = {}, thread = thread }
end

local function marshal(value)
  local number = inspector.numbers[value]
  if not number then
    number = #inspector.objects + 1
    inspector.objects[number] = value
    inspector.numbers[value] = number
  end
  return number
end

local function text(value)
  local ok, result = pcall(tostring, value)
  if ok then
    return result
  end
  local described, message = pcall(tostring, result)
  return "!>" .. (described and message or "?") .. "<!"
end

local simple = { number = true, boolean = true, string = true, ["nil"] = true }

local function entry(name, kind, value)
  local valueType = type(value)
  local result = { name = name, kind = kind, type = valueType, string_rep = text(value) }
  if simple[valueType] then
    result.value = value
  else
    result.value = { type = valueType, marshal_value = marshal(value) }
  end
  if valueType == "function" then
    local info = debug.getinfo(value, "S")
    result.extendedInfo = { source = info.source, linedefined = info.linedefined }
  end
  return result
end

local function upvalueEntries(func)
  local entries = {}
  for i = 1, math.huge do
    local name, value = debug.getupvalue(func, i)
    if name == nil then
      break
    end
    entries[#entries + 1] = entry(name, "upvalue", value)
  end
  return entries
end

local function environmentEntry(func)
  return entry("< function environment >", "fenv", getfenv(func))
end

-- Every level of the halted thread, then of the threads that resumed it, each thread once.
local function collectLevels(thread)
  local levels, visited = {}, {}
  local callers = registry.KrDebuggerCoroutineCallers or {}
  while thread and not visited[thread] do
    visited[thread] = true
    for level = 0, math.huge do
      local info = debug.getinfo(thread, level, "nSl")
      if not info then
        break
      end
      levels[#levels + 1] = { thread = thread, level = level, info = info }
    end
    thread = callers[thread]
  end
  return levels
end

-- The level of a request (1 the innermost); an error for one that does not exist.
local function levelAt(n)
  local found = inspector.levels[n]
  if not found then
    error("no stack level " .. tostring(n), 0)
  end
  return found
end

local function functionAt(found)
  return debug.getinfo(found.thread, found.level, "f").func
end

local function localEntries(found)
  local entries = {}
  for i = 1, math.huge do
    local name, value = debug.getlocal(found.thread, found.level, i)
    if name == nil then
      break
    end
    entries[#entries + 1] = entry(name, "local", value)
  end
  return entries
end

-- The local of that name in scope (the last one declared), or nil.
local function localIndex(found, name)
  local index
  for i = 1, math.huge do
    local localName = debug.getlocal(found.thread, found.level, i)
    if localName == nil then
      return index
    elseif localName == name then
      index = i
    end
  end
end

local function upvalueIndex(func, name)
  for i = 1, math.huge do
    local upvalueName = debug.getupvalue(func, i)
    if upvalueName == nil then
      return nil
    elseif upvalueName == name then
      return i
    end
  end
end

-- An environment that reads and writes the frame's locals and upvalues by name, then its globals.
local function frameEnvironment(found)
  local func = functionAt(found)
  return setmetatable({}, {
    __index = function(_, name)
      local index = localIndex(found, name)
      if index then
        return select(2, debug.getlocal(found.thread, found.level, index))
      end
      index = upvalueIndex(func, name)
      if index then
        return select(2, debug.getupvalue(func, index))
      end
      return getfenv(func)[name]
    end,
    __newindex = function(_, name, value)
      local index = localIndex(found, name)
      if index then
        debug.setlocal(found.thread, found.level, index, value)
        return
      end
      index = upvalueIndex(func, name)
      if index then
        debug.setupvalue(func, index, value)
        return
      end
      getfenv(func)[name] = value
    end,
  })
end

local function joinedTexts(...)
  local texts = {}
  for i = 1, math.min(select("#", ...), 7) do
    texts[i] = text((select(i, ...)))
  end
  return table.concat(texts, "\t")
end

-- Code from the debugger runs on a coroutine of its own, so that hooks it sets and yields stay
-- there: the outcome as pcall gives it.
local function runApart(chunk)
  return coresume(cocreate(chunk))
end

-- pcall's results of the code run in the frame, at most seven, as texts joined by tabs.
local function runInFrame(found, code)
  if type(code) ~= "string" then
    return "invalid code.  String required."
  end
  local chunk, problem = loadstring(code, "runLua")
  if not chunk then
    return problem
  end
  setfenv(chunk, frameEnvironment(found))
  return joinedTexts(runApart(chunk))
end

local function tableContents(t)
  local keys, names = {}, {}
  for key in next, t do
    keys[#keys + 1] = key
    names[key] = text(key)
  end
  table.sort(keys, function(a, b)
    return names[a] < names[b]
  end)
  local items = {}
  for i, key in ipairs(keys) do
    local keyType = type(key)
    local name = (keyType == "string" or keyType == "number" or keyType == "boolean") and key or names[key]
    items[i] = entry(name, nil, rawget(t, key))
  end
  local result = { item = items }
  local metatable = debug.getmetatable(t)
  if metatable ~= nil then
    result.mt = entry("< metatable >", nil, metatable)
  end
  return result
end

local function contents(value)
  local valueType = type(value)
  if valueType == "table" then
    return tableContents(value)
  elseif valueType == "function" then
    return { fenv = environmentEntry(value), upvalue = upvalueEntries(value) }
  end
  return "< " .. valueType:upper() .. " >"
end

-- Work a halted thread does for the debugger: {message, parameters} -> the answer's value.
local work = {}

function work.stack(parameters)
  local found = levelAt(parameters.level)
  local func = functionAt(found)
  return { fenv = environmentEntry(func), upvalue = upvalueEntries(func), ["local"] = localEntries(found) }
end

function work.code(parameters)
  local found = levelAt(parameters.level)
  local ok, code = pcall(function()
    return rawget(getfenv(functionAt(found)), "< code chunk >")
  end)
  return { code = ok and type(code) == "string" and code or "UNKNOWN", line = found.info.currentline }
end

function work.traceback(parameters, reason)
  inspector.levels = collectLevels(inspector.thread)
  local frames = { reason = reason, thread = threadId }
  for i, found in ipairs(inspector.levels) do
    local info = found.info
    frames[i] = {
      name = info.name or ("< " .. info.namewhat .. " >"),
      namewhat = info.namewhat,
      what = info.what,
      chunk = info.source,
      currentline = info.currentline,
    }
  end
  return frames
end

function work.objectInfo(parameters)
  local number = parameters.marshal_value
  local value = inspector.objects[number]
  if value == nil then
    error("no object " .. tostring(number), 0)
  end
  return contents(value)
end

function work.runLua(parameters)
  return runInFrame(levelAt(parameters.level), parameters.code)
end

-- Halting ----------------------------------------------------------------------------------------

local function breakpointCode(info)
  for _, entry in ipairs(registry.breakpoints) do
    if entry.code and entry.lineNumber == info.currentline and type(info.source) == "string"
      and entry.chunkName:lower() == info.source:lower() then
      return entry.code
    end
  end
end

-- A conditional breakpoint whose code returns false lets the thread go on.
local function conditionHolds(found)
  local code = breakpointCode(found.info)
  if not code then
    return true
  end
  local chunk = loadstring(code, "runLua")
  if not chunk then
    return true
  end
  setfenv(chunk, frameEnvironment(found))
  local ok, result = runApart(chunk)
  return not (ok and result == false)
end

-- Serves the debugger's requests until one carries a step intention.
local function serve(reason)
  while true do
    local request = responseQueue:dequeue(true)
    if type(request) == "table" then
      if request.stepIntent ~= nil then
        return request.stepIntent, request.args
      elseif request.message == "setClearBreakpoint" then
        applyBreakpointCommand(request)
      elseif work[request.message] and request.resultQueue then
        local ok, value = pcall(work[request.message], request.parameters or {}, reason)
        local answer = { serial = request.serial }
        if ok then
          answer.value = value
        else
          answer.error = tostring(value)
        end
        if not pcall(request.resultQueue.enqueue, request.resultQueue, answer) then
          request.resultQueue:enqueue({ serial = request.serial, error = "the answer could not be sent" })
        end
      end
    end
  end
end

local function halt(thread, reason)
  if rawget(globals, "DEBUGGING") or rawget(globals, "runningMainThreadAction") then
    log("Halt refused inside the debugger: " .. tostring(reason))
    return "Run"
  end
  globals.DEBUGGING = true
  resetInspector(thread)
  inspector.levels = collectLevels(thread)
  local here = inspector.levels[1]
  if here and not conditionHolds(here) then
    return "Run"
  end
  local info = here and here.info or {}
  if not activate(reason, info.source, info.currentline) then
    return "Run"
  end
  debugQueue:enqueue({ message = "halt", responseQueue = responseQueue, id = threadId, reason = reason })
  local intent, args = serve(reason)
  deactivate()
  return intent, args
end

local function handle(event, thread, reason)
  if event == "halt" then
    local ok, intent, args = pcall(halt, thread, reason)
    globals.DEBUGGING = nil
    resetInspector()
    if not ok then
      log("Debug loop failed: " .. tostring(intent))
      return "Run"
    end
    return intent, args
  elseif event == "applyBreakpoints" then
    local ok, problem = pcall(applyQueuedBreakpoints)
    if not ok then
      log("Debug loop failed: " .. tostring(problem))
    end
  end
end

debugQueue:enqueue({ message = "newThread", breakpointQueue = breakpointQueue,
  name = registry.universeName or "Unnamed", id = threadId })

local event, thread, reason = coroutine.yield()
while true do
  event, thread, reason = coroutine.yield(handle(event, thread, reason))
end
