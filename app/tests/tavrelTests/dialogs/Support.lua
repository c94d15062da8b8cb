-- What the dialogs suite's tests share: a free port, a script dialog run modally a step a timer tick, a browser's
-- page list served on this computer, recorders in place of library functions, and the pixels of a PNG file.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Schedstat = require "lua.Schedstat"

local Support = {}

local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local folder = os.getenv("TMPDIR") or "/tmp"

-- A free port of this computer above the reserved ones and below those the system hands out for outgoing
-- connections, so that the connections of busy programs beside the test do not take it before the test listens on it.
function Support.freePort()
  local reader = io.popen([[python3 -c 'import random, socket
low = int(open("/proc/sys/net/ipv4/ip_local_port_range").read().split()[0])
for _ in range(1000):
    s = socket.socket()
    try:
        s.bind(("", random.randrange(10000, max(low, 10001))))
        break
    except OSError:
        s.close()
else:
    s = socket.socket()
    s.bind(("", 0))
print(s.getsockname()[1])']])
  local port = tonumber(reader:read("*l"))
  reader:close()
  return port
end

-- The program listening on a free port set as the configured one, rather than on the test run's any free port
-- (PELISCA_PORT=0).
function Support.listenOnAFreePort()
  local config = PeliscaApp.telemetryConfig
  config:setPort(Support.freePort())
  Telemetry.stopListening()
  Telemetry.startListening(config:getPort(), PeliscaApp.telemetryManager:getEnableNetService())
end

-- The listening settings put back as the suite had them: the port of PELISCA_PORT, no password.
function Support.restoreListening()
  local config = PeliscaApp.telemetryConfig
  config._portSet = false
  config:setPassword("")
  PeliscaApp.preferences:set("Telemetry.enableNetService", true)
  Telemetry.stopListening()
  Telemetry.startListening(config:getPort(), PeliscaApp.telemetryManager:getEnableNetService())
end

-- Runs the dialog object's dialog modally, one step (a function of the object; false tries it again) a tick;
-- whether the run got stuck.
function Support.runModal(object, steps)
  local bound = {}
  for i, step in ipairs(steps) do
    bound[i] = function() return step(object) end
  end
  local _, stuck = Waiting.modal(function(tick)
    local id = object.dialog:InstallTimer(0.03, tick)
    return function() object.dialog:RemoveTimer(id) end
  end, bound, function() object.dialog:RunModal() end, function() object.dialog:DefaultCloseCancel() end)
  object:removeTimer()
  return stuck
end

function Support.writeFile(path, text)
  local file = io.open(path, "wb") or error("cannot write " .. path)
  file:write(text)
  file:close()
end

-- The file's bytes, or nil.
function Support.readFile(path)
  local file = io.open(path, "rb")
  local text = file and file:read("*a")
  if file then
    file:close()
  end
  return text
end

-- The number of the process that wrote it into the file, or nil.
local function processNumber(file)
  return (Support.readFile(file) or ""):match("%d+")
end

-- The seconds the process has run or stood ready to run (it starts, however slowly a loaded machine lets it); nil
-- before its number is known and once it has ended.
local function scheduled(pidFile)
  local pid = processNumber(pidFile)
  if not pid then
    return nil
  end
  local ran, ready = Schedstat.read("/proc/" .. pid .. "/schedstat")
  return ran and ran + ready
end

-- A server of the text as a browser's page list; its port and the function that ends it. The server is waited for
-- while it starts, until it listens; not once it has ended, nor once it has stood still for seconds (it is then ended,
-- so that the close of its pipe does not wait for it).
function Support.servePages(text)
  local list, portFile, pidFile = folder .. "/pages.json", folder .. "/pages.port", folder .. "/pages.pid"
  Support.writeFile(list, text)
  os.remove(portFile)
  os.remove(pidFile)
  local server = io.popen(string.format("echo $$ > '%s'; exec python3 '%spage_list_server.py' '%s' > '%s'", pidFile,
    here, list, portFile), "w")
  local port = Waiting.onProgress(function() return tonumber((Support.readFile(portFile) or ""):match("%d+")) end,
    function() return scheduled(pidFile) end)
  if not port and processNumber(pidFile) then
    os.execute("kill " .. processNumber(pidFile))
  end
  Check.isTrue(port, "the page list is served")
  return port, function() server:close() end
end

-- The functions of the table replaced by recorders for the time f(calls) runs: calls[name] lists their arguments;
-- those that passOn names are called on as well.
function Support.recording(global, names, f, passOn)
  local calls, saved = {}, {}
  for _, name in ipairs(names) do
    calls[name] = {}
    saved[name] = global[name]
    global[name] = function(...)
      table.insert(calls[name], {...})
      if passOn and passOn[name] then
        return saved[name](...)
      end
    end
  end
  local done, problem = Harness.protected(f, calls)
  for name, original in pairs(saved) do
    global[name] = original
  end
  if not done then
    error(problem, 0)
  end
  return calls
end

-- {blue, green, red} of each pixel of the PNG, row by row, through the pixel reader of the foundation suite; its width
-- and height first.
function Support.pngPixels(path)
  local reader = io.popen(string.format("python3 '%s../foundation/pixels.py' '%s'", here, path))
  local w, h = reader:read("*n", "*n")
  reader:read("*l")
  local pixels = {}
  for line in reader:lines() do
    local r, g, b = line:match("(%d+)%D+(%d+)%D+(%d+)")
    pixels[#pixels + 1] = {tonumber(b), tonumber(g), tonumber(r)}
  end
  reader:close()
  return w, h, pixels
end

return Support
