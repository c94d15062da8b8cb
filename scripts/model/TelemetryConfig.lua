-- The client configuration: the settings kept in the runtime's telemetry configuration files and sent to a runtime that asks, and the listening port.
require "util.InheritanceUtils"
local FileUtils = require "qellua.filesupport.FileUtils"
local StringUtils = require "util.StringUtils"
local WriteFailures = require "managers.WriteFailures"

local TelemetryConfig = extends(nil)

local localizer = PeliscaApp.localizer

local function text(key)
  return localizer:localString("$$$/tavrel/app/TelemetryConfig/" .. key)
end

local localhostKey = "TelemetryConfig.localhostTelemetryEnabled"
-- Only the start of a configuration file is read; a file is kept whole up to this size to give it back.
local maxReadBytes = 10000
local maxKeptBytes = 1048576

TelemetryConfig.categoryWriteOrder = {"TelemetryAddress", "CPUCapture", "SamplerEnabled",
  "ScriptObjectAllocationTraces", "DisplayObjectCapture", "Quelt3DCapture", "TelemetryPassword"}

TelemetryConfig.categoryFriendlyNames = {
  TelemetryAddress = text("BasicMetricsTitle=Basic Telemetry"),
  TelemetryPassword = text("TelemetryPasswordTitle=Detailed Telemetry Password"),
  SamplerEnabled = text("SamplerTitle=Ombrel Sampler"),
  DisplayObjectCapture = text("DisplayListTitle=DisplayList Rendering Details"),
  Quelt3DCapture = text("Quelt3DTitle=Quelt3D Recording"),
  CPUCapture = text("CPUTitle=CPU Usage"),
  ScriptObjectAllocationTraces = text("MemoryAllocationTitle=Memory Allocation Tracking"),
}

-- The keys this module writes itself: the switches hold "true" or "false", the others text.
local switches = {CPUCapture = true, SamplerEnabled = true, ScriptObjectAllocationTraces = true,
  DisplayObjectCapture = true, Quelt3DCapture = true}
local managed = {TelemetryAddress = true, TelemetryPassword = true}
for key in pairs(switches) do
  managed[key] = true
end

-- Setting, description, overhead and default of each data provider, in order.
local providerRows = {
  {"TelemetryAddress", "BasicMetricsDescription=Frame times, memory and rendering statistics of the application.",
    "BasicMetricsOverhead=negligible", true},
  {"CPUCapture", "CPUDescription=The CPU usage of the runtime's process.", "CPUOverhead=low", false},
  {"SamplerEnabled", "SamplerDescription=Provides an estimate of time spent across functions by sampling the call stack every 1 ms.",
    "SamplerOverhead=low", true},
  {"ScriptObjectAllocationTraces", "MemoryAllocationDescription=Where script objects are allocated and freed.",
    "MemoryAllocationOverhead=high", true},
  {"DisplayObjectCapture", "DisplayListDescription=The rendering of each display object.",
    "DisplayListOverhead=medium", false},
  {"Quelt3DCapture", "Quelt3DDescription=Every Quelt3D call, to replay the frames.", "Quelt3DOverhead=high", false},
}

-- The lines of a text, each without its line end; a last line without a line end counts too. Plain searches
-- from where the last line ended, so that the time grows with the text, not with the square of its longest line.
local function linesOf(text)
  local lines = {}
  local start, length = 1, #text
  while start <= length do
    local stop = string.find(text, "\n", start, true) or length + 1
    local last = stop - 1
    if last >= start and string.byte(text, last) == 13 then
      last = last - 1
    end
    lines[#lines + 1] = string.sub(text, start, last)
    start = stop + 1
  end
  return lines
end

-- Key and value of a setting line (a word, "=", a value of word characters, colons and dots), without what
-- follows a "#"; nil for any other line. The first word that such an assignment follows wins; each word and the
-- text after it is looked at once.
local function parseLine(line)
  local comment = string.find(line, "#", 1, true)
  local content = comment and string.sub(line, 1, comment - 1) or line
  for key, after in string.gmatch(content, "(%w+)()") do
    local value = string.match(content, "^%s*=%s*([%w:%.]+)", after)
    if value then
      return key, value
    end
  end
  return nil
end

-- "localhost", a colon and the port: the port given when its host is localhost and it lies in the
-- allowed range, else the default port.
local function fixAddress(address)
  local preferences = PeliscaApp.preferences
  local host, port = string.match(address or "", "^([^:]+):(%d+)$")
  port = tonumber(port)
  if not port or port < preferences.minPortNumber or port > preferences.maxPortNumber or host ~= "localhost" then
    port = preferences.defaultPortNumber
  end
  return "localhost:" .. port
end

-- The port PELISCA_PORT names: decimal digits (leading zeros too) of a number from 0 to 65535. Any other value is
-- logged and passed over, so that the configured port is listened on; nil too when it is unset or empty.
local function environmentPort()
  local value = os.getenv("PELISCA_PORT")
  if not value or value == "" then
    return nil
  end
  local port = string.match(value, "^%d+$") and tonumber(value, 10)
  if port and port <= 65535 then
    return port
  end
  General.log(string.format("PELISCA_PORT %q is no port number from 0 to 65535: listening on the configured port",
    string.sub(value, 1, 64)))
  return nil
end

function TelemetryConfig:init()
  self._listeners = {}
  self._environmentPort = environmentPort()
  self._localTelemetryEnabled = PeliscaApp.preferences:get(localhostKey)
  self._running = false
  self._otherKeys = {}
  -- The text each configuration file had before this module first wrote it (false: there was none).
  self._priorTexts = {}
  self.dataProviders = self:makeDataProviders()
  self:resetToDefault()
  self:read()
  self._running = true
  self:_notifyChanged()
  PeliscaApp.clientConfigHandler = function()
    return self:getClientConfigText()
  end
end

function TelemetryConfig:makeDataProviders()
  local providers = {}
  for _, row in ipairs(providerRows) do
    local key = row[1]
    local provider = {
      setting = key,
      title = TelemetryConfig.categoryFriendlyNames[key],
      description = text(row[2]),
      overhead = text(row[3]),
      defaultSetting = row[4],
      getVisible = function()
        return true
      end,
    }
    if key == "TelemetryAddress" then
      provider.getEnabled = function()
        return true
      end
      provider.setEnabled = function()
      end
    else
      provider.getEnabled = function()
        return self:getEnabled(key)
      end
      provider.setEnabled = function(value)
        self:setEnabled(key, value)
      end
    end
    providers[#providers + 1] = provider
  end
  providers[#providers].combo = {
    label = text("Recording=Recording:"),
    options = {{name = "delayed", value = true}, {name = "immediate", value = false}},
    get = function()
      return PeliscaApp.preferences:get("TelemetryConfig.quelt3DStandbyEnabled")
    end,
    set = function(value)
      PeliscaApp.preferences:set("TelemetryConfig.quelt3DStandbyEnabled", value)
    end,
  }
  return providers
end

function TelemetryConfig:store(key, value)
  if not managed[key] and self._tSettings[key] == nil and value ~= nil then
    table.insert(self._otherKeys, key)
  end
  self._tSettings[key] = value
end

function TelemetryConfig:resetToDefault()
  self._tSettings = {}
  self._otherKeys = {}
  for _, provider in ipairs(self.dataProviders) do
    provider.setEnabled(provider.defaultSetting)
  end
  self:store("TelemetryAddress", fixAddress(""))
end

-- The runtime's files while the program runs with localhost telemetry on, else the profiler's own copy.
function TelemetryConfig:getConfigFilePaths()
  local create = PeliscaApp.preferences:get(localhostKey) and self._running
  return General.getTelemetryConfigFilePaths(create == true) or {}
end

-- Reads the first configuration file: switches become "true" or "false", other keys keep their text.
function TelemetryConfig:read()
  local path = self:getConfigFilePaths()[1]
  local content = path and FileUtils.ReadFile_String(path, maxReadBytes)
  if not content then
    return
  end
  for _, line in ipairs(linesOf(content)) do
    local key, value = parseLine(line)
    if key then
      if switches[key] then
        value = value == "true" and "true" or "false"
      end
      self:store(key, value)
    end
  end
  self._tSettings.TelemetryAddress = fixAddress(self._tSettings.TelemetryAddress)
end

function TelemetryConfig:getEnabled(key)
  return self._tSettings[key] == "true"
end

-- Once the program runs the files follow at once: runtimes read them as they start, and the profiler's copy
-- outlives an end without shutdown. Before that (the defaults set at start) they are left as they are.
function TelemetryConfig:setEnabled(key, value)
  self:store(key, tostring(value))
  if self._running then
    self:flush()
  end
  self:_notifyChanged()
end

-- PELISCA_PORT (0: any free port) stands in for the configured port until a port is set; it is never stored.
function TelemetryConfig:getPort()
  local override = not self._portSet and self._environmentPort
  if override then
    return override
  end
  return tonumber(string.match(self._tSettings.TelemetryAddress or "", ":(%d+)$"))
end

function TelemetryConfig:setPort(port)
  self._portSet = true
  local host = string.match(self._tSettings.TelemetryAddress or "", "^([^:]*):") or "localhost"
  self:store("TelemetryAddress", host .. ":" .. tostring(port))
  self:flush()
  self:_notifyChanged()
end

-- The password that unlocks protected captures; kept in files only their owner reads.
function TelemetryConfig:getPassword()
  return self._tSettings.TelemetryPassword or ""
end

-- An empty password removes the stored one.
function TelemetryConfig:setPassword(password)
  self._tSettings.TelemetryPassword = password ~= "" and password or nil
  self:flush()
  self:_notifyChanged()
end

function TelemetryConfig:getLocalhostTelemetryEnabled()
  return PeliscaApp.preferences:get(localhostKey)
end

function TelemetryConfig:getDefaultLocalhostTelemetryEnabled()
  return PeliscaApp.preferences:getDefault(localhostKey)
end

function TelemetryConfig:setLocalhostTelemetryEnabled(enabled)
  if enabled == PeliscaApp.preferences:get(localhostKey) then
    return
  end
  self:removeFiles()
  PeliscaApp.preferences:set(localhostKey, enabled)
  self:flush()
end

-- One line per setting: the known keys in their write order, then the others as they were read.
function TelemetryConfig:settingsLines(keys, line)
  local lines = {}
  for _, list in ipairs({TelemetryConfig.categoryWriteOrder, self._otherKeys}) do
    for _, key in ipairs(list) do
      local value = self._tSettings[key]
      if value ~= nil and keys(key) then
        lines[#lines + 1] = line(key, value) .. StringUtils.newline
      end
    end
  end
  return table.concat(lines)
end

-- What a file had besides the settings written now: comments, blank lines and keys of others.
local function keptLines(prior, settings)
  local kept = {}
  for _, line in ipairs(prior and linesOf(prior) or {}) do
    local key = parseLine(line)
    if not key or (not managed[key] and settings[key] == nil) then
      kept[#kept + 1] = line .. StringUtils.newline
    end
  end
  return table.concat(kept)
end

function TelemetryConfig:priorText(path)
  if self._priorTexts[path] == nil then
    self._priorTexts[path] = FileUtils.ReadFile_String(path, maxKeptBytes) or false
  end
  return self._priorTexts[path] or nil
end

-- Whether a write of the file succeeded; one that failed is noted for the command that asked for it.
local function written(path, succeeded, reason)
  if not succeeded then
    WriteFailures.note(path, reason)
  end
  return succeeded == true
end

-- Writes the settings, followed by the lines of the file they do not replace, to every
-- configuration file, and while the runtime's files are written to the profiler's own copy too: the copy
-- read at the next start holds them even when this one never shuts down. Whether every write succeeded,
-- false without a file.
function TelemetryConfig:flush()
  local paths = self:getConfigFilePaths()
  local copy = (General.getTelemetryConfigFilePaths(false) or {})[1]
  if copy and paths[#paths] ~= copy then
    paths[#paths + 1] = copy
  end
  if #paths == 0 then
    return false
  end
  local own = self:settingsLines(function()
    return true
  end, function(key, value)
    return key .. " = " .. value
  end)
  local result = true
  for _, path in ipairs(paths) do
    local text = own .. keptLines(self:priorText(path), self._tSettings)
    General.makeFilePrivate(path)
    result = written(path, FileUtils.WriteFile_String(path, text)) and result
  end
  return result
end

-- Gives every configuration file written since start-up its former text back, or removes it when
-- there was none.
function TelemetryConfig:removeFiles()
  for _, path in ipairs(self:getConfigFilePaths()) do
    local prior = self._priorTexts[path]
    if prior then
      written(path, FileUtils.WriteFile_String(path, prior))
    elseif prior == false then
      FileUtils.DeleteFile(path)
    end
    self._priorTexts[path] = nil
  end
end

function TelemetryConfig:shutdown()
  if PeliscaApp.preferences:get(localhostKey) then
    self:removeFiles()
  end
  self._running = false
  self:flush()
end

function TelemetryConfig:addListener(listener)
  table.insert(self._listeners, listener)
end

function TelemetryConfig:removeListener(listener)
  for i, registered in ipairs(self._listeners) do
    if registered == listener then
      table.remove(self._listeners, i)
      return
    end
  end
end

function TelemetryConfig:_notifyChanged()
  local listeners = {unpack(self._listeners)}
  for _, listener in ipairs(listeners) do
    listener()
  end
end

function TelemetryConfig:getDataProvider(title)
  for _, provider in ipairs(self.dataProviders) do
    if provider.title == title then
      return provider
    end
  end
  return nil
end

-- The version line, then every setting but the address: the known keys in their write order with
-- their titles after a comma, then the others.
function TelemetryConfig:getClientConfigText()
  local friendlyNames = TelemetryConfig.categoryFriendlyNames
  return "Version = 1" .. StringUtils.newline .. self:settingsLines(function(key)
    return key ~= "TelemetryAddress"
  end, function(key, value)
    local title = friendlyNames[key]
    return key .. " = " .. value .. (title and "," .. title or "")
  end)
end

return TelemetryConfig
