-- What the native side reports to the scripts: new runs, telemetry events, and the display names of functions and value metrics.
local FormatUtils = require "util.FormatUtils"
local MetricValueConfig = require "configuration.MetricValueConfig"

local FeedHandler = {}

FeedHandler.FormatUtils = FormatUtils

-- Sent to a browser run when it starts, in this order.
local startRequests = {
  "{\"method\":\"Timeline.supportsFrameInstrumentation\",\"id\":6}",
  "{\"method\":\"Page.enable\",\"id\":12}",
  "{\"method\":\"Network.enable\",\"id\":13}",
  "{\"method\":\"Debugger.enable\",\"id\":16}",
  "{\"method\":\"CSS.enable\",\"id\":17}",
  "{\"method\":\"Console.enable\",\"id\":18}",
  "{\"method\":\"Inspector.enable\",\"id\":19}",
  "{\"method\":\"Database.enable\",\"id\":20}",
  "{\"method\":\"DOMStorage.enable\",\"id\":21}",
}

-- A live browser run gets the start requests, the timeline's and, with the sampler setting on, the
-- profiler's; its sampler follows that setting.
local function startBrowserRun(id)
  local AppCmdAttachment = require "commands.AppCmdAttachment"
  AppCmdAttachment.sendToWebkit(startRequests, id)
  AppCmdAttachment.sendToWebkit(AppCmdAttachment.startWebkitTimelineCommands, id)
  if PeliscaApp.telemetryConfig:getEnabled("SamplerEnabled") then
    TelemetryRun.enableWebkitSampler(id, true)
    AppCmdAttachment.sendToWebkit(AppCmdAttachment.startWebkitProfilerCommands, id)
  else
    TelemetryRun.enableWebkitSampler(id, false)
  end
end

-- A live run becomes current as it is announced. The runs of a file being opened (those with a monitor) do not: the
-- open makes one current once the whole file is loaded, so the panels follow one run, not each thread of a trace.
function FeedHandler.notifyNewRun(id, monitor, quelt3DStandbyMode, documentType)
  local runManager = PeliscaApp.runManager
  runManager:addRun(id, monitor, quelt3DStandbyMode, documentType)
  if documentType == "webkit" and TelemetryRun.isRunActive(id) then
    startBrowserRun(id)
  end
  PeliscaApp.telemetryManager:notifyTelemetryListeners(id, "statusChange", nil)
  if not monitor then
    runManager:setCurrentRun(id)
  end
end

function FeedHandler.notifyTelemetryListeners(id, name, value)
  PeliscaApp.telemetryManager:notifyTelemetryListeners(id, name, value)
end

-- Commas would split the native side's qualified name and line ends break its texts.
local function clean(part)
  if part == nil then
    return nil
  end
  return (string.gsub(string.gsub(tostring(part), ",", ";"), "[\r\n]", ""))
end

-- Display string, package, class, function, top-level package and its parent kind.
function FeedHandler.functionNameToString(name, isZQFunction)
  local text, _, package, class, func = FormatUtils.functionNameToStringAndColor(name, isZQFunction)
  local topLevel, parent = FormatUtils.getTopLevelPackage(package, class)
  return text, clean(package), clean(class), clean(func), topLevel, parent
end

-- A value metric as its formatted value, or as its name with the value appended.
function FeedHandler.valueMetricToString(node)
  local text = MetricValueConfig.formatMetricValue(node.functionName, node.value)
  if type(node.value) ~= "table" and text ~= nil then
    return text
  end
  local display = FeedHandler.functionNameToString(node.functionName, node.isZQFunction)
  if node.value ~= nil then
    return MetricValueConfig.appendValue(display, text)
  end
  return display
end

return FeedHandler
