-- The client configuration: read from the profiler's own copy, written to the runtime's file in the test's home folder.
local Check = require "tests.Check"
local TelemetryConfig = require "model.TelemetryConfig"

local runtimes = os.getenv("HOME") .. "/.telemetry.cfg"
local own = General.getTelemetryConfigFilePaths(false)[1]
os.execute("mkdir -p '" .. own:match("^(.*)/") .. "'")

local function readFile(path)
  path = path or runtimes
  local file = io.open(path, "rb")
  if not file then
    return nil
  end
  local text = file:read("*a")
  file:close()
  return text
end

local function writeFile(path, text)
  local file = assert(io.open(path, "wb"))
  file:write(text)
  file:close()
end

-- A configuration read from its own copy of that text, over a runtime's file of the prior text
-- (none with nil).
local function configOver(text, prior)
  for path, content in pairs({[own] = text or false, [runtimes] = prior or false}) do
    os.remove(path)
    if content then
      writeFile(path, content)
    end
  end
  return TelemetryConfig:new()
end

return {
  {
    name = "switches read as true or false, other keys keep their text",
    run = function()
      local config = configOver("SamplerEnabled = yes\nCPUCapture = true # on\nFoo = 12\nTelemetryPassword = pw.1\n")
      Check.same({config._tSettings.SamplerEnabled, config._tSettings.CPUCapture, config._tSettings.Foo,
        config._tSettings.TelemetryPassword}, {"false", "true", "12", "pw.1"})
      Check.equal(config:getEnabled("SamplerEnabled"), false)
      Check.equal(config:getPassword(), "pw.1")
    end,
  },
  {
    name = "a password set is written to files only their owner reads and read back; an empty one removes it",
    run = function()
      local preferences = PeliscaApp.preferences
      preferences:set("TelemetryConfig.localhostTelemetryEnabled", false)
      local ok, problem = pcall(function()
        local config = configOver("TelemetryAddress = localhost:7934\n")
        local path = config:getConfigFilePaths()[1]
        Check.equal(path, own)
        os.execute("chmod 644 '" .. path .. "'")
        config:setPassword("Secret12")
        Check.equal(io.popen("stat -c %a '" .. path .. "'"):read("*l"), "600")
        Check.isTrue(readFile(path):find("TelemetryPassword = Secret12\n", 1, true) ~= nil, readFile(path))
        Check.equal(TelemetryConfig:new():getPassword(), "Secret12")
        config:setPassword("")
        Check.equal(readFile(path):find("TelemetryPassword", 1, true), nil)
        Check.equal(TelemetryConfig:new():getPassword(), "")
      end)
      preferences:set("TelemetryConfig.localhostTelemetryEnabled", true)
      assert(ok, problem)
    end,
  },
  {
    name = "the address keeps a localhost port in the allowed range, else takes the default port",
    cases = {
      {address = "localhost:8000", port = 8000},
      {address = "otherhost:8000", port = 7934},
      {address = "localhost:80", port = 7934},
      {address = "localhost:70000", port = 7934},
      {address = "localhost", port = 7934},
    },
    run = function(case)
      local config = configOver("TelemetryAddress = " .. case.address .. "\n")
      Check.equal(config._tSettings.TelemetryAddress, "localhost:" .. case.port)
      Check.equal(config:getPort(), case.port)
    end,
  },
  {
    name = "the client text: version, the known keys in order with their titles, then the others, no address",
    run = function()
      local config = configOver("Foo = bar\n")
      config:setEnabled("SamplerEnabled", true)
      config:setEnabled("CPUCapture", false)
      Check.equal(PeliscaApp.clientConfigHandler(), "Version = 1\n"
        .. "CPUCapture = false,CPU Usage\n"
        .. "SamplerEnabled = true,Ombrel Sampler\n"
        .. "ScriptObjectAllocationTraces = true,Memory Allocation Tracking\n"
        .. "DisplayObjectCapture = false,DisplayList Rendering Details\n"
        .. "Quelt3DCapture = false,Quelt3D Recording\n"
        .. "Foo = bar\n")
    end,
  },
  {
    name = "a file of the user's keeps its comments and keys through flush and gets its text back",
    cases = {
      {name = "at shutdown", finish = function(config)
        config:shutdown()
      end},
      {name = "when localhost telemetry is turned off", finish = function(config)
        config:setLocalhostTelemetryEnabled(false)
        PeliscaApp.preferences:set("TelemetryConfig.localhostTelemetryEnabled", true)
      end},
    },
    run = function(case)
      local prior = "# my settings\nCustomLimit = 12\nSamplerEnabled = false\n\n"
      local config = configOver("CustomLimit = 3\n", prior)
      config:setEnabled("SamplerEnabled", true)
      Check.equal(config:flush(), true)
      Check.equal(readFile(), "TelemetryAddress = localhost:7934\n"
        .. "CPUCapture = false\n"
        .. "SamplerEnabled = true\n"
        .. "ScriptObjectAllocationTraces = true\n"
        .. "DisplayObjectCapture = false\n"
        .. "Quelt3DCapture = false\n"
        .. "CustomLimit = 3\n"
        .. "# my settings\n\n")
      case.finish(config)
      Check.equal(readFile(), prior)
      Check.equal(readFile(own):match("CustomLimit = 3\n") ~= nil, true, "the profiler's copy")
    end,
  },
  {
    name = "settings made with localhost telemetry on are read back at the next start, shut down or not",
    cases = {{name = "without shutdown", shutdown = false}, {name = "after shutdown", shutdown = true}},
    run = function(case)
      local config = configOver("TelemetryAddress = localhost:7934\n")
      config:setPassword("Secret34")
      config:setEnabled("CPUCapture", true)
      Check.isTrue(readFile():find("TelemetryPassword = Secret34\n", 1, true) ~= nil, "the runtime's file")
      if case.shutdown then
        config:shutdown()
        Check.equal(readFile(), nil, "the runtime's file is gone")
      end
      local next = TelemetryConfig:new()
      Check.same({next:getPassword(), next:getEnabled("CPUCapture")}, {"Secret34", true})
      Check.equal(io.popen("stat -c %a '" .. own .. "'"):read("*l"), "600")
    end,
  },
  {
    -- A runtime's file of a mebibyte with lines of hundreds of thousands of characters: each change writes it
    -- again and shutdown gives it back. Work that grows with the square of a line's length takes hours here.
    name = "a mebibyte file of very long lines is kept through changes and given back, in linear time",
    run = function()
      local comment = "# " .. string.rep("x", 600000)
      local word = string.rep("y", 100000)
      local prior = comment .. "\r\nTelemetryPassword = " .. string.rep("p", 300000) .. "\nCustomLimit = 12\n" .. word
      Check.isTrue(#prior < 1048576, "kept whole")
      local started = os.clock()
      local config = configOver("CustomLimit = 3\n", prior)
      config:setEnabled("CPUCapture", true)
      config:setEnabled("CPUCapture", false)
      local written = readFile()
      config:shutdown()
      local seconds = os.clock() - started
      Check.isTrue(written:find("CustomLimit = 3\n" .. comment .. "\n" .. word .. "\n", 1, true) ~= nil,
        "the long lines kept after the settings")
      Check.equal(written:find("TelemetryPassword", 1, true), nil, "the password line is the profiler's")
      Check.equal(readFile(), prior, "given back")
      Check.isTrue(seconds < 10, "took " .. seconds .. " s of processor time")
    end,
  },
  {
    name = "a file written where there was none is removed at shutdown",
    run = function()
      local config = configOver(nil)
      config:flush()
      Check.isTrue(readFile() ~= nil)
      config:shutdown()
      Check.equal(readFile(), nil)
    end,
  },
}
