-- What the session probes share: the lines Probe prints, waits with a deadline, and runtimes started on the port the
-- program printed.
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

-- Pumps until the condition holds; an error naming what did not happen after the seconds (20).
function Session.waitFor(what, condition, seconds)
  local deadline = Harness.now() + (seconds or 20)
  while not condition() do
    if Harness.now() > deadline then
      error("no " .. what .. " within " .. (seconds or 20) .. " s", 2)
    end
    Harness.pump()
  end
  Probe.settle()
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

local function start(arguments)
  assert(os.execute(string.format("'%s' %s %s &", runtimeProgram, Session.port(), arguments)) == 0)
end

-- A runtime of that movie name connected in the background: frames(n) sends n frames, stop() disconnects.
function Session.runtime(name)
  local folder = string.format("%s/%s-%d", work, name, math.floor(Harness.now() * 1000))
  assert(os.execute(string.format("mkdir -p '%s'", folder)) == 0)
  start(string.format("stream '%s' '%s'", name, folder))
  local runtime = {}
  function runtime.frames(n)
    Session.waitFor("frames taken", function() return readFile(folder .. "/frames") == nil end)
    writeFile(folder .. "/frames", tostring(n))
  end
  function runtime.stop()
    writeFile(folder .. "/end", "")
  end
  return runtime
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
