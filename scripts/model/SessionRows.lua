-- The session rows of a run: the recorded metrics of each session-statistics row, and what the run data learns from them.
local FrameRates = require "model.FrameRates"
local FormatUtils = require "util.FormatUtils"
local StringUtils = require "util.StringUtils"

local SessionRows = {}

-- lastUpdate (the last frame whose rows were collected) and one list per row of the run
-- manager's session-statistics table.
function SessionRows.newStatistics()
  local statistics = {lastUpdate = 0}
  local rows = PeliscaApp.runManager.categories.sessionStats
  for i = 1, rows:numValues() do
    statistics[i] = {}
  end
  return statistics
end

local function contains(value, text)
  return type(value) == "string" and string.find(value, text, 1, true) ~= nil
end

local function beforeQuery(value)
  return (string.match(tostring(value), "^[^?]*"))
end

local categorySettings = {
  ["3D"] = "Quelt3DCapture",
  sampler = "SamplerEnabled",
  displayobjects = "DisplayObjectCapture",
  alloctraces = "ScriptObjectAllocationTraces",
}

-- Major and minor parts of "major,minor"; a part that is no number is left out.
local function readTelemetryVersion(data, value)
  local parts = StringUtils.split(tostring(value), ",")
  data.currentSettings.majorVersion = tonumber(parts[1]) or data.currentSettings.majorVersion
  data.currentSettings.minorVersion = tonumber(parts[2]) or data.currentSettings.minorVersion
end

-- "major,minor,..." gives the number major.minor and the parts; a malformed version is left out.
local function readPlayerVersion(data, value)
  local parts = StringUtils.split(tostring(value), ",")
  local major, minor = tonumber(parts[1]), tonumber(parts[2])
  local version = major and minor and tonumber(parts[1] .. "." .. parts[2])
  if version then
    data.playerVersion = version
    data.playerVersionArray = parts
  end
end

-- The value is the movie's requested frame interval in microseconds.
local function addFrameRate(data, value, node)
  local record = FrameRates.record(value, node.timeStamp, node.frameNumber)
  if not record then
    return
  end
  local previous = data.framerates[#data.framerates]
  if previous then
    previous.endFrame = node.frameNumber
  end
  table.insert(data.framerates, record)
end

local function addViewSize(data, value, node)
  if type(value) ~= "table" then
    return
  end
  if not data.viewSizeKnown then
    data.stageSizes = {}
    data.viewSizeKnown = true
  end
  table.insert(data.stageSizes, {startFrame = node.frameNumber, width = value.xmax, height = value.ymax})
end

-- Until a view size is known, the movie's own width and height give the stage size.
local function setMovieSize(field)
  return function(data, value, node)
    if type(value) ~= "number" then
      return
    end
    data[field] = value
    if not data.viewSizeKnown then
      data.stageSizes = {{startFrame = node.frameNumber, width = data.qvxWidth, height = data.qvxHeight}}
    end
  end
end

local function setField(field)
  return function(data, value)
    data[field] = value
  end
end

local readers = {
  [".player.type"] = function(data, value)
    if contains(value, "Zarn") or contains(value, "ZARN") then
      data.isZarn = true
    end
  end,
  [".tlm.version"] = readTelemetryVersion,
  [".tlm.category.enable"] = function(data, value)
    if categorySettings[value] then
      data.telemetrySettings[categorySettings[value]] = true
    end
    if value == "3D" then
      data.quelt3DRecordingEnabled = true
    end
  end,
  [".tlm.category.disable"] = function(data, value)
    if value == "sampler" then
      data.samplerDisabled = true
    elseif value == "displayobjects" then
      data.displayObjectsDisabled = true
    end
  end,
  [".tlm.category.unavailable"] = function(data, value)
    if value == "sampler" then
      data.samplerUnavailable = true
    end
  end,
  [".tlm.detailedMetrics.start"] = function(data)
    data.detailedMetricsStarted = true
  end,
  [".qvx.name"] = function(data, value)
    data.qvxName = beforeQuery(value)
  end,
  [".qvx.displayname"] = function(data, value)
    data.qvxDisplayName = beforeQuery(value)
  end,
  [".qvx.globalobject"] = function(data, value)
    data.qvxDomain = type(value) == "string" and string.match(value, "^%a[%w+.-]*://([^/:?#]+)") or nil
  end,
  [".platform.capabilities"] = function(data, value)
    if contains(value, "iOS") then
      data.isIOS = true
    end
    if contains(value, "Android") then
      data.isAndroid = true
    end
  end,
  [".qvx.vm"] = function(data, value)
    data.zq3 = value == 3
  end,
  [".player.version"] = readPlayerVersion,
  [".player.debugger"] = setField("isDebuggerPlayer"),
  [".player.debugbuild"] = setField("isDebugPlayerBuild"),
  [".qvx.debug"] = setField("isDebugQvx"),
  [".player.root"] = setField("parentInstance"),
  [".player.instance"] = setField("instance"),
  [".qvx.playerversion"] = setField("qvxVersion"),
  [".qvx.rate"] = addFrameRate,
  [".player.view.size"] = addViewSize,
  [".player.view.resize"] = addViewSize,
  [".qvx.width"] = setMovieSize("qvxWidth"),
  [".qvx.height"] = setMovieSize("qvxHeight"),
}

-- Appends the rows of the frames since the last update and reads their metrics; whether a row grew.
function SessionRows.update(data)
  local id = data.run.id
  local name, displayName, root = TelemetryRun.getFilteringInfo(id)
  data.qvxName = FormatUtils.decodeURL(name)
  data.qvxDisplayName = displayName
  data.parentInstance = root
  local statistics = data.sessionStatistics
  if statistics.lastUpdate >= data.numFrames then
    return false
  end
  local changed = false
  local rows = TelemetryRun.querySessionStatistics(id, statistics.lastUpdate + 1, data.numFrames)
  if type(rows) == "table" then
    if rows.isDataValid == false then
      data.isDataValid = false
    end
    for i, row in ipairs(rows) do
      local list = statistics[i] or {}
      statistics[i] = list
      for _, node in ipairs(row) do
        list[#list + 1] = node
        local reader = readers[node.functionName]
        if reader then
          reader(data, node.value, node)
        end
        changed = true
      end
    end
  end
  statistics.lastUpdate = data.numFrames
  return changed
end

return SessionRows
