-- What the session probes share: the lines Probe prints, waits with a deadline, and runtimes started on the port the
-- program printed.
local Waiting = require "tests.bindings.Waiting"

local Session = {}

local work = os.getenv("SESSION_PROBE_WORK")
local runtimeProgram = os.getenv("SESSION_FAKE_RUNTIME")

-- The lines the function printed through Probe (also printed as usual). No pcall: the probe's calls yield.
function Session.printed(f, ...)
  local lines, keep = {}, Probe.line
  Probe.line = function(text)
    lines[#lines + 1] = text
    keep(text)
  end
  f(...)
  Probe.line = keep
  return table.concat(lines, "\n")
end

-- Pumps until the condition holds; an error naming what did not happen after the seconds (20), or, given progress,
-- after the seconds in which progress() gave one value (the work waited for went on no more).
function Session.waitFor(what, condition, seconds, progress)
  seconds = seconds or 20
  if not Waiting.onProgress(condition, progress, seconds) then
    error(string.format(progress and "no %s: nothing went on for %d s" or "no %s within %d s", what, seconds), 2)
  end
  Probe.settle()
end

-- Writes the file NAME, holding its name, in the work folder: a word to the script driving the start.
function Session.tell(name)
  local file = io.open(os.getenv("SESSION_PROBE_WORK") .. "/" .. name, "w")
  file:write(name)
  file:close()
end

-- For a start that a signal is to end: the file "ready" in the work folder tells the script driving it that the end may
-- come; the program then runs until it does, or exits with status 9 after two minutes.
function Session.awaitTheSignal()
  Session.tell("ready")
  Harness.run(120)
  print("not ended by the signal")
  os.exit(9)
end

local function readFile(path)
  local file = io.open(path, "rb")
  if not file then
    return nil
  end
  local text = file:read("*a")
  file:close()
  return text
end

-- The file's text, nil when it cannot be read.
Session.readFile = readFile

local function writeFile(path, text)
  local part = path .. ".part"
  local file, problem = io.open(part, "wb")
  if not file then
    error(problem, 2)
  end
  file:write(text)
  file:close()
  local renamed, failure = os.rename(part, path)
  if not renamed then
    error(failure, 2)
  end
end

local port
function Session.port()
  Session.waitFor("listening port", function()
    port = port or (readFile(os.getenv("SESSION_PROBE_STDERR")) or ""):match("listening on port (%d+)")
    return port ~= nil
  end)
  return port
end

-- The connections the kernel holds for the program's port that the program has not yet accepted (the accept queue of
-- its listening socket, as /proc/net/tcp tells it); nil when the port is not listed.
function Session.unaccepted()
  local wanted = string.format(":%04X", tonumber(Session.port()))
  for line in (readFile("/proc/net/tcp") or ""):gmatch("[^\n]+") do
    local here, state, queued = line:match("^%s*%d+:%s+%x+(:%x+)%s+%x+:%x+%s+(%x+)%s+%x+:(%x+)")
    if here == wanted and state == "0A" then
      return tonumber(queued, 16)
    end
  end
  return nil
end

-- In the background, its output to a log of its own: a runtime left running by a failed probe holds no pipe of the
-- test's open.
local function start(arguments)
  os.execute(string.format("'%s' %s %s >>'%s/runtimes.log' 2>&1 &", runtimeProgram, Session.port(), arguments, work))
end

-- A runtime of that movie name connected in the background, given the runtime program's stream options (a list of
-- "KEY=VALUE"): frames(n) sends n frames, upload(v, f) a 3D program upload of a v- and an f-byte program in pieces
-- of 4,096 bytes, rate(r, s) r frames a second for s seconds, sent() the bytes sent once the requests before it are
-- served, stop() disconnects, commands() lists the commands it received ("METHOD PARAMETER").
function Session.runtime(name, options)
  local folder = string.format("%s/%s-%d", work, name, math.floor(Harness.now() * 1000))
  os.execute(string.format("mkdir -p '%s'", folder))
  start(string.format("stream '%s' '%s' %s", name, folder, table.concat(options or {}, " ")))
  local runtime = {}
  local function send(request)
    Session.waitFor("frames taken", function() return readFile(folder .. "/frames") == nil end)
    writeFile(folder .. "/frames", request)
  end
  function runtime.frames(n)
    send(tostring(n))
  end
  function runtime.upload(vertexBytes, fragmentBytes)
    send(string.format("upload %d %d", vertexBytes, fragmentBytes))
  end
  function runtime.rate(perSecond, seconds)
    send(string.format("rate %d %d", perSecond, seconds))
  end
  function runtime.sent()
    send("0")
    Session.waitFor("requests served", function() return readFile(folder .. "/frames") == nil end)
    return tonumber(readFile(folder .. "/sent"))
  end
  function runtime.stop()
    writeFile(folder .. "/end", "")
  end
  function runtime.commands()
    local list = {}
    for line in (readFile(folder .. "/commands") or ""):gmatch("[^\n]+") do
      list[#list + 1] = line
    end
    return list
  end
  return runtime
end

-- A runtime connected in the background that sends the capture file's first `split` bytes: rest() sends the others,
-- stop() disconnects.
function Session.capture(file, split)
  local folder = string.format("%s/capture-%d", work, math.floor(Harness.now() * 1000))
  os.execute(string.format("mkdir -p '%s'", folder))
  start(string.format("capture '%s' %d '%s'", file, split, folder))
  return {
    rest = function() writeFile(folder .. "/frames", "") end,
    stop = function() writeFile(folder .. "/end", "") end,
  }
end

-- Connections made in the background by the runtime program's mode "idle", "stalled", "whole", "asking" or "runtimes",
-- or "trailing" with its bytes: connected() tells whether all are made, closed() whether the program has closed every
-- one, stop() ends them.
local folders = 0
local function heldConnections(mode, count, ...)
  folders = folders + 1
  local folder = string.format("%s/%s-%d-%d", work, mode, math.floor(Harness.now() * 1000), folders)
  os.execute(string.format("mkdir -p '%s'", folder))
  start(string.format("%s %d '%s' %s", mode, count, folder, table.concat({...}, " ")))
  return {
    connected = function() return readFile(folder .. "/connected") ~= nil end,
    closed = function() return readFile(folder .. "/closed") ~= nil end,
    stop = function() writeFile(folder .. "/end", "") end,
  }
end

-- Connections that send nothing.
function Session.idleConnections(count)
  return heldConnections("idle", count)
end

-- Connections that send the stream signature and part of the version object, then nothing.
function Session.stalledConnections(count)
  return heldConnections("stalled", count)
end

-- Connections of any of the modes above: "whole" ones send the stream signature and the whole version object, "asking"
-- ones ask for the client configuration; then nothing. "runtimes" ones are runtimes named "Runtime i.qvx" (i from 1)
-- that send five frames.
Session.heldConnections = heldConnections

-- Connections that send the version object and then `bytes` bytes of frames: a number, "frame" (a whole frame) or
-- "frame+" (a frame and part of the next); then nothing.
function Session.trailingConnections(bytes, count)
  return heldConnections("trailing", count, bytes)
end

-- Connections made and closed one after another for the seconds, every other one after the version object: done()
-- tells whether the churn is over, made() how many it made.
function Session.churn(seconds)
  folders = folders + 1
  local folder = string.format("%s/churn-%d-%d", work, math.floor(Harness.now() * 1000), folders)
  os.execute(string.format("mkdir -p '%s'", folder))
  start(string.format("churn %d '%s'", seconds, folder))
  return {
    done = function() return readFile(folder .. "/done") ~= nil end,
    made = function() return tonumber(readFile(folder .. "/done")) end,
  }
end

local requests = 0
-- The client configuration a runtime's request gets.
function Session.configurationRequest()
  requests = requests + 1
  local out = string.format("%s/request-%d", work, requests)
  start(string.format("request '%s'", out))
  local answer
  Session.waitFor("configuration answer", function()
    answer = readFile(out)
    return answer ~= nil
  end)
  return answer
end

return Session
