-- The program's first script: PeliscaApp with its managers, the capture side's settings, the application commands
-- and panels, and the callbacks the program calls by name.
-- Assertions are off in normal runs: assert raises nothing and gives its arguments back, so that
-- assert(io.open(...)) still yields the file. Test runs and debugging set-ups keep the real one.
if DEBUG_ROOT == nil and not g_isUnitTestEnvironment then
  assert = function(...)
    return ...
  end
end

function handleException(message)
  print(message)
  if PeliscaApp and PeliscaApp.isUnitTestEnvironment then
    if UnitTest then
      Unittests_handleException(message)
    else
      os.exit(4)
    end
  end
end

require "debugsupport"
require "util.InheritanceUtils"
for _, module in ipairs({"qellua.qelUIResources", "qellua.qelWorkspace", "qellua.qelTabPanel",
                         "qellua.vellam.qelSurfaceInterface", "qellua.vellam.qelVellam", "qellua.vellam.qelSupplier",
                         "qellua.vellam.qelPathInterface", "qellua.vellam.qelImageInterface", "qellua.uisupport.Alert",
                         "qellua.qelcore.qelTypes", "qellua.proplist", "qellua.OSMenu"}) do
  require(module)
end

PeliscaApp = {}
PeliscaApp.isUnitTestEnvironment = g_isUnitTestEnvironment
PeliscaApp.idleListeners = {}
PeliscaApp.setupWorkspaceListeners = {}
PeliscaApp.clientConfigHandler = nil
PeliscaApp.testingFlags = {}
PeliscaApp.localizer = require("util.Localizer"):new()
PeliscaApp.preferences = require("configuration.OptimizePreferences"):new()
PeliscaApp.telemetryConfig = require("model.TelemetryConfig"):new()
PeliscaApp.cmdHandlerManager = require("managers.CmdHandlerManager"):new({EDIT_SELECT_ALL = {}})
PeliscaApp.runManager = require("managers.RunManager"):new()
PeliscaApp.telemetryManager = require("managers.TelemetryManager"):new()
PeliscaApp.recentFilesManager = require("managers.RecentFilesManager"):new()
PeliscaApp.clipboardManager = require("managers.ClipboardManager"):new()
PeliscaApp.DEBUG_ROOT = DEBUG_ROOT
PeliscaApp.DEBUG_SUPPORT = DEBUG_SUPPORT
PeliscaApp.PATH_SEPARATOR = PATH_SEPARATOR
PeliscaApp.PROJECT_ROOT = PROJECT_ROOT
PeliscaApp.SOURCE_ROOT = SOURCE_ROOT

FeedHandler = require "managers.FeedHandler"
local SettingsManager = require "managers.SettingsManager"
local WriteFailures = require "managers.WriteFailures"

local preferences = PeliscaApp.preferences
local gibibyte = 1073741824
Telemetry.startIn3DStandbyMode(preferences:get("TelemetryConfig.quelt3DStandbyEnabled") == true)
Telemetry.setDataLimit(math.floor(preferences:get("General.dataLimit") * gibibyte + 0.5))
Telemetry.setMemoryLimit(math.floor(preferences:get("General.memoryLimit") * gibibyte + 0.5))
if preferences:get("enableTelemetryLogging") == true then
  Telemetry.enableTelemetryLogging()
end

require "commands.AppCmdAttachment"
for _, module in ipairs({"panels.config.ConfigurationPanel", "panels.config.SessionSummaryPanel",
                         "panels.config.ControlPanel", "panels.statistics.FrameStatsPanel",
                         "panels.statistics.SessionStatsPanel", "panels.timeSeries.TimeSeriesPanel",
                         "panels.timeSeries.SessionSummaryView", "panels.callTree.MetricSummaryPanel",
                         "panels.callTree.MetricSequencePanel", "panels.callTree.SamplerPanel",
                         "panels.callTree.TracerPanel", "panels.callTree.MemoryAllocationsPanel",
                         "panels.quelt3d.Quelt3dRenderingPanel", "panels.quelt3d.Quelt3dShaderPanel",
                         "panels.displayList.RedrawnRegionsPanel", "panels.userData.TraceLogPanel",
                         "panels.memory.HeapGraphPanel", "commands.FindDialog", "util.Export"}) do
  require(module)
end
require("commands.RecoveredSessions").install()

-- Listeners are called over a copy, in the order they were added: one that adds or removes a listener changes
-- the next call only.
local function callAll(listeners)
  local copy = {}
  for i, listener in ipairs(listeners) do
    copy[i] = listener
  end
  for _, listener in ipairs(copy) do
    listener()
  end
end

function Optimize_doIdle()
  callAll(PeliscaApp.idleListeners)
end

function Optimize_notifySetupWorkspace()
  callAll(PeliscaApp.setupWorkspaceListeners)
end

function Optimize_openFileFromOS(path)
  return require("commands.FileCommands").openFile(path)
end

function Optimize_createAboutDialog(root)
  require("commands.AboutDialog"):new(root)
end

local shutdownAllowed = false

function Optimize_canShutdown()
  if not shutdownAllowed then
    shutdownAllowed = PeliscaApp.runManager:canCloseAll() and true or false
  end
  return shutdownAllowed
end

function Optimize_notifyClientConfigRequest()
  return PeliscaApp.clientConfigHandler and PeliscaApp.clientConfigHandler() or ""
end

-- The program's end, its main window still standing. An end the user asked for (File > Exit, Ctrl+Q, the window
-- closed) writes the settings itself and tells in one alert each file it could not keep for the next start: the
-- layout in use (written as the end began), the configuration copy and the settings. An end the system asked for
-- shows nothing: the failures are logged, and the program writes the settings after the scripts.
function Optimize_shutdown(asked)
  if not asked then
    PeliscaApp.telemetryConfig:shutdown()
    return
  end
  local title = PeliscaApp.localizer:localString("$$$/tavrel/app/QuitNotSavedTitle=Not Kept for the Next Start")
  WriteFailures.telling(title, function()
    local layout, reason = require("qellua.kirn.app").GetApp():TakeWorkspaceWriteFailure()
    if layout then
      WriteFailures.note(layout, reason)
    end
    PeliscaApp.telemetryConfig:shutdown()
    SettingsManager.storeApplicationSettings()
  end)
end

if g_isUnitTestEnvironment then
  require "lua.bootstrapUnitTest"
end
if DEBUG_ROOT then
  require "bootstrapDebugging"
end
