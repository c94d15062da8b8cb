-- The rows of the session information view: the metrics that feed each row and how its values are written.
local PrefixTable = require "configuration.PrefixTable"
local TreeFilterConfig = require "configuration.TreeFilterConfig"
local FrameRates = require "model.FrameRates"
local FormatUtils = require "util.FormatUtils"
local MathUtils = require "util.MathUtils"
local StringUtils = require "util.StringUtils"

local localizer = PeliscaApp.localizer

local function text(key)
  return localizer:localString("$$$/tavrel/app/SessionStatsConfig/" .. key)
end

-- The runtime's own settings page, whose address is no movie's.
local runtimeSettingsPage = "http://www.morvane.com/vintar/settings/settingsmanager.qvx"

-- Decoding stops here however often the text was encoded.
local maxDecodingPasses = 16

-- Dates os.date can be given without an out-of-range conversion.
local largestSeconds = 2 ^ 53

local texts = {
  pixels = text("pixels=pixels"),
  debug = text("QvxTypeDebug=Debug"),
  release = text("QvxTypeRelease=Release"),
  debugger = text("PlayerTypeDebugger=Debugger"),
  playerRelease = text("PlayerTypeRelease=Release"),
  debugBuild = text("PlayerTypeDebugBuild=(Debug Build)"),
  detailedEnabled = text("DetailedMetricsEnabled=Enabled"),
  detailedDisabled = text("DetailedMetricsDisabled=Disabled"),
  categoryEnabled = text("CategoryEnabled=Enabled"),
  categoryDisabled = text("CategoryDisabled=Disabled"),
}

local dataCategories = {
  {"cpu", text("CPUUsage=CPU Usage")},
  {"sampler", text("OmbrelSampler=Ombrel Sampler")},
  {"alloctraces", text("MemoryAllocations=Ombrel Memory Allocations")},
  {"displayobjects", text("DisplayListRendering=DisplayList Rendering Details")},
  {"3D", text("Quelt3DRendering=Quelt3D Rendering")},
  {"customMetrics", text("CustomMetrics=Custom Metrics")},
}

local gpuInterfaces = {opengl = "OpenGL", d3d9 = "DirectX 9.0"}

local function noData()
  return {{"-"}}
end

local function line(cell)
  return {{cell}}
end

local function rowsOrNoData(rows)
  if #rows == 0 then
    return noData()
  end
  return rows
end

-- The value of the first entry of a row's data, or of its first entry for a metric name.
local function firstValue(data)
  return data[1].value
end

local function valueOf(data, metricName)
  for _, entry in ipairs(data) do
    if entry.functionName == metricName then
      return entry.value, true
    end
  end
  return nil, false
end

local function decodeFully(value)
  local decoded = tostring(value)
  for _ = 1, maxDecodingPasses do
    local again = FormatUtils.decodeURL(decoded)
    if again == decoded then
      break
    end
    decoded = again
  end
  return decoded
end

-- The rows {name, value} of a "name=value&..." text, decoded until it no longer changes; only the
-- names `keep` holds when given, only the value cells when valueOnly.
local function nameValueRows(value, keep, valueOnly)
  local rows = {}
  if value ~= nil then
    for _, part in ipairs(StringUtils.split(decodeFully(value), "&")) do
      local name, pairValue = part:match("^([^=]*)=(.*)$")
      name, pairValue = name or part, pairValue or ""
      if not keep or keep[name] then
        rows[#rows + 1] = valueOnly and {pairValue} or {name, pairValue}
      end
    end
  end
  return rowsOrNoData(rows)
end

local function capabilitiesPair(data, name)
  return nameValueRows(valueOf(data, ".platform.capabilities"), {[name] = true}, true)
end

-- A format of one line made by `write` from the first value, when there is one that is not a non-finite number.
local function ofFirstValue(write)
  return function(data)
    local value = firstValue(data)
    if value == nil or (type(value) == "number" and not MathUtils.isFinite(value)) then
      return noData()
    end
    return line(write(value))
  end
end

local formats = {}

formats.plain = ofFirstValue(tostring)

-- The value is the frame interval in microseconds, read as the run data reads it.
function formats.framesPerSecond(data)
  local rate = FrameRates.framesPerSecond(FrameRates.record(firstValue(data)))
  if not rate then
    return noData()
  end
  return line(string.format("%.1f fps", rate))
end

function formats.pixels(data)
  local value = firstValue(data)
  if not MathUtils.isFinite(value) then
    return noData()
  end
  return line(tostring(value) .. " " .. texts.pixels)
end

-- The value is in milliseconds.
function formats.date(data)
  local value = firstValue(data)
  local seconds = type(value) == "number" and value / 1000
  if not seconds or not (math.abs(seconds) < largestSeconds) then
    return noData()
  end
  local okDate, date = pcall(os.date, "%x", seconds)
  local okTime, time = pcall(os.date, "%X", seconds)
  if not okDate or not okTime or type(date) ~= "string" or type(time) ~= "string" then
    return noData()
  end
  return line(date .. " " .. time)
end

formats.nameBeforeQuery = ofFirstValue(function(value)
  return FormatUtils.decodeURL(tostring(value):match("^[^?]*"))
end)

function formats.decodedURL(data)
  for _, entry in ipairs(data) do
    if entry.value ~= nil and entry.value ~= runtimeSettingsPage then
      return line(FormatUtils.decodeURL(entry.value))
    end
  end
  return noData()
end

function formats.memorySize(data)
  local sum
  for _, entry in ipairs(data) do
    if type(entry.value) == "number" then
      sum = (sum or 0) + entry.value
    end
  end
  if not sum then
    return noData()
  end
  return line(FormatUtils.numberToUnitString(sum, true, "memory"))
end

function formats.debugOrRelease(data)
  return line(firstValue(data) == true and texts.debug or texts.release)
end

function formats.runtimeType(data)
  local runtime = valueOf(data, ".player.type")
  local result = tostring(runtime == nil and "-" or runtime) .. " "
    .. (valueOf(data, ".player.debugger") == true and texts.debugger or texts.playerRelease)
  if valueOf(data, ".player.debugbuild") == true then
    result = result .. " " .. texts.debugBuild
  end
  return line(result)
end

function formats.dataSettings(data)
  local started = {}
  for _, entry in ipairs(data) do
    if entry.functionName == ".tlm.category.start" and entry.value ~= nil then
      started[entry.value] = true
    end
  end
  local rows = {}
  for _, category in ipairs(dataCategories) do
    rows[#rows + 1] = {category[2], started[category[1]] and texts.categoryEnabled or texts.categoryDisabled}
  end
  return rows
end

function formats.nameValueList(data)
  return nameValueRows(firstValue(data))
end

function formats.operatingSystem(data)
  local version, present = valueOf(data, ".platform.os.version")
  if present then
    return nameValueRows(version)
  end
  return capabilitiesPair(data, "OS")
end

function formats.cpuArchitecture(data)
  return capabilitiesPair(data, "ARCH")
end

function formats.screenSize(data)
  return capabilitiesPair(data, "R")
end

formats.gpuInterface = ofFirstValue(function(kind)
  return gpuInterfaces[kind] or tostring(kind)
end)

function formats.wordList(data)
  local rows = {}
  for _, word in ipairs(StringUtils.split(tostring(firstValue(data)), " ")) do
    rows[#rows + 1] = {word}
  end
  return rowsOrNoData(rows)
end

-- Every format but this one answers "-" for a row without metric values.
local function enabledOrDisabled(data)
  return line((type(data) == "table" and #data > 0) and texts.detailedEnabled or texts.detailedDisabled)
end

local function withData(format)
  return function(data)
    if type(data) ~= "table" or #data == 0 then
      return noData()
    end
    return format(data)
  end
end

local qvx, player, machine, telemetry = "qvx", "player", "machine", "telemetry"

-- Key suffix and default text, metric names, group, format, flags.
local rows = {
  {"SessionDate=Session Created", ".tlm.date", nil, "date", {displayBelow = true, displayLarge = true,
    selectionBar = true}},
  {"QVXName=QVX Name", ".qvx.name", qvx, "nameBeforeQuery"},
  {"QVXZarnAppName=Zarn Application Name", ".qvx.displayname", qvx, "nameBeforeQuery", {onlyShowIfData = true}},
  {"QVXURL=QVX URL", ".qvx.globalobject", qvx, "decodedURL", {onlyShowIfData = true, dontFilterFromTree = true}},
  {"VintarVariables=Vintar Variables", ".qvx.vintarvars", qvx, "nameValueList", {onlyShowIfData = true,
    displayIndented = true}},
  {"QVXRate=Initial Framerate", {".qvx.rate", ".zq.framerate"}, qvx, "framesPerSecond"},
  {"QVXWidth=Initial Width", ".qvx.width", qvx, "pixels"},
  {"QVXHeight=Initial Height", ".qvx.height", qvx, "pixels"},
  {"StageResize=Stage Resize", ".player.view.resize", qvx, nil, {hidden = true}},
  {"StageSize=Stage Size", ".player.view.size", qvx, nil, {hidden = true}},
  {"QVXSize=QVX Size", ".qvx.size", qvx, "memorySize"},
  {"QVXType=QVX Type", ".qvx.debug", qvx, "debugOrRelease", {onlyShowIfData = true}},
  {"Ombrel Version=Ombrel Version", ".qvx.vm", qvx, "plain"},
  {"MinumumPlayerVersion=Minimum Vintar Version", ".qvx.playerversion", qvx, "plain"},
  {"PlayerInstanceID=Instance in Runtime Process", ".player.instance", qvx, "plain", {dividerBreak = true}},
  {"VintarStartTime=Runtime Process Started", ".player.global.date", player, "date"},
  {"PlayerVersion=Runtime Version", ".player.version", player, "plain"},
  {"ZarnVersion=Zarn Version", ".player.zarnversion", player, "plain", {onlyShowIfData = true}},
  {"ScriptPlayerVersion=Internal Runtime Version", ".player.scriptplayerversion", player, "plain"},
  {"PlayerType=Runtime Type", {".player.type", ".player.debugger", ".player.debugbuild"}, player, "runtimeType"},
  {"WindowMode=Window Mode", ".rend.display.mode", player, "plain", {dividerBreak = true}},
  {"OperatingSystem=Operating System", {".platform.os.version", ".platform.capabilities"}, machine,
    "operatingSystem"},
  {"UserAgent=User Agent", ".player.useragent", machine, "plain", {onlyShowIfData = true}},
  {"DeviceModel=Device Model", ".device.model", machine, "nameValueList", {onlyShowIfData = true}},
  {"ScreenSize=Screen Size", "NULL", machine, "screenSize", {dataOffset = -3}},
  {"CPUArchitecture=CPU Architecture", "NULL", machine, "cpuArchitecture", {dataOffset = -4}},
  {"CPUCores=CPU Cores", ".platform.cpucount", machine, "plain", {onlyShowIfData = true}},
  {"GPUVendor=GPU Vendor", ".platform.gpu.vendor", machine, "plain", {onlyShowIfData = true}},
  {"GPURenderer=GPU Renderer", ".platform.gpu.renderer", machine, "plain", {onlyShowIfData = true}},
  {"GPUVersion=GPU Version", ".platform.gpu.version", machine, "plain", {onlyShowIfData = true}},
  {"GPUShadingVersion=GPU Shading Version", ".platform.gpu.shadinglanguageversion", machine, "plain",
    {onlyShowIfData = true}},
  {"GPUDescription=GPU", ".platform.gpu.description", machine, "plain", {onlyShowIfData = true}},
  {"GPUDriver=GPU Driver", ".platform.gpu.driver", machine, "plain", {onlyShowIfData = true}},
  {"GPUInterface=GPU Interface", ".platform.gpu.kind", machine, "gpuInterface", {onlyShowIfData = true}},
  {"GPUExtensions=GPU Extensions", ".platform.gpu.extensions", machine, "wordList", {onlyShowIfData = true,
    displayIndented = true}},
  {"GPUDriverVersionLow=GPU Driver Version Low", ".platform.gpu.driverversionlow", machine, "plain",
    {onlyShowIfData = true}},
  {"GPUDriverVersionHigh=GPU Driver Version High", ".platform.gpu.driverversionhigh", machine, "plain",
    {onlyShowIfData = true}},
  {"GPUVendorID=GPU Vendor ID", ".platform.gpu.vendorid", machine, "plain", {onlyShowIfData = true}},
  {"GPUDeviceID=GPU Device ID", ".platform.gpu.deviceid", machine, "plain", {onlyShowIfData = true}},
  {"3DDriverInfo=3D Driver Info", ".platform.3d.driverinfo", machine, "plain", {onlyShowIfData = true,
    dividerBreak = true}},
  {"TelemetryVersion=Telemetry Version", ".tlm.version", telemetry, "plain"},
  {"EnableDetailedMetrics=Advanced Telemetry", ".tlm.detailedMetrics.start", telemetry, "enabledOrDisabled"},
  {"TelemetrySettings=Data Settings", {".tlm.category.start", ".tlm.category.enable", ".tlm.category.disable",
    ".tlm.category.unavailable"}, telemetry, "dataSettings", {displayIndented = true, isExpanded = true}},
  {"PlayerInstance=Player Instance", ".player.instance", nil, nil, {hidden = true}},
  {"PlayerParentInstance=Player Parent Instance", ".player.root", nil, nil, {hidden = true}},
}

local SessionStatsConfig = PrefixTable:new()

-- Each metric name finds its row; unless the row says otherwise, the name is hidden from call trees.
SessionStatsConfig:setMatchMethod("exact")
TreeFilterConfig:setMatchMethod("exact")
for _, item in ipairs(rows) do
  local row = item[5] or {}
  row.name = text(item[1])
  row.metricName = item[2]
  row.group = item[3]
  if item[4] == "enabledOrDisabled" then
    row.format = enabledOrDisabled
  elseif item[4] then
    row.format = withData(formats[item[4]])
  end
  for _, metricName in ipairs(type(row.metricName) == "table" and row.metricName or {row.metricName}) do
    SessionStatsConfig:addEntry(metricName, row)
    if not row.dontFilterFromTree then
      TreeFilterConfig:addEntry(metricName, true)
    end
  end
end

return SessionStatsConfig
