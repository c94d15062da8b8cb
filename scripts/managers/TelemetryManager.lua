-- Starts the telemetry listener and turns telemetry events into model updates, listener notifications and failure alerts.
require "util.InheritanceUtils"
local Alert = require "qellua.uisupport.Alert"

local TelemetryManager = extends(nil)

local localizer = PeliscaApp.localizer

local function text(key, ...)
  return localizer:localString("$$$/tavrel/app/TelemetryManager/" .. key, ...)
end

function TelemetryManager:init()
  self.showingFailureDialog = false
  Telemetry.startListening(PeliscaApp.telemetryConfig:getPort(), self:getEnableNetService())
end

function TelemetryManager:getEnableNetService()
  return PeliscaApp.preferences:get("Telemetry.enableNetService")
end

-- In unit-test runs the failure goes to the test harness; otherwise one stop alert at a time, and a
-- failure that arrives while it is open goes to the console log only, once for each kind while that alert is open:
-- connections failing one after another (a flood of them) must not grow the log without bound.
function TelemetryManager:notifyFailure(title, message)
  if UnitTest then
    Unittests_handleException(message)
    return
  end
  if self.showingFailureDialog then
    if not self.loggedWhileShowing[title] then
      self.loggedWhileShowing[title] = true
      General.log("Failure while another failure's alert is open: " .. title .. ": " .. message)
    end
    return
  end
  self.showingFailureDialog = true
  self.loggedWhileShowing = {}
  local ok, problem = pcall(Alert.Show, Alert.TypeOk, Alert.IconStop, title, message)
  self.showingFailureDialog = false
  if not ok then
    error(problem, 0)
  end
end

local function runName(id)
  local run = PeliscaApp.runManager:findAnyRun(id)
  return run and run:getDisplayNameNoSuffix() or "..."
end

local function versionMismatch(titleKey, olderKey, newerKey)
  return function(self, _, tooOld)
    self:notifyFailure(text(titleKey), text(tooOld == true and olderKey or newerKey))
  end
end

local function failure(titleKey, messageKey)
  return function(self)
    self:notifyFailure(text(titleKey), text(messageKey))
  end
end

local function notify(channel)
  return function()
    PeliscaApp.runManager.listeners:notify(channel)
  end
end

local events = {
  statusChange = function(_, id)
    local run = PeliscaApp.runManager:findAnyRun(id)
    if not run then
      return
    end
    local settings = run.runData.currentSettings
    for key, value in pairs(TelemetryRun.queryTargetAppStatus(id) or {}) do
      settings[key] = value
    end
    PeliscaApp.runManager.listeners:notify("settingsChange")
  end,
  activityChange = notify("activityChange"),
  -- A check of a run's file found it gone from its name, or back: the windows show the run unsaved, or saved.
  savedFileAnswer = function(_, id)
    if PeliscaApp.runManager:findRun(id) then
      PeliscaApp.runManager.listeners:notify("savedFileAnswer", id)
    end
  end,
  -- A live run whose connection ended before its first frame has nothing to show; the native side has let it go.
  endedWithoutFrame = function(_, id)
    local runManager = PeliscaApp.runManager
    for _, pending in ipairs(runManager.pendingRuns) do
      if pending.id == id then
        runManager:abortPendingRun(pending)
        return
      end
    end
    if runManager:findRun(id) then
      runManager:deleteRun(id, true)
    end
  end,
  telemetryFileOpenVersionMismatch = versionMismatch("IncompatibleFileDialogTitle=Incompatible File",
    "IncompatibleFileDialogOlderMessage=This file was generated with an older version of Vintar Runtime which is not supported by this version of Pelisca.",
    "IncompatibleFileDialogNewerMessage=This file was generated with a newer version of the Vintar Runtime which is not supported by this version of Pelisca. Please update Pelisca."),
  telemetryStreamOpenVersionMismatch = versionMismatch("IncompatibleRuntimeDialogTitle=Incompatible Vintar Runtime",
    "IncompatibleRuntimeDialogOlderMessage=Could not start a session because Pelisca is not compatible with this version of the Vintar Runtime. Please update Vintar Runtime.",
    "IncompatibleRuntimeDialogNewerMessage=Could not start a session because Pelisca is not compatible with this version of the Vintar Runtime. Please update Pelisca."),
  sizeLimitReached = function(self, id)
    self:notifyFailure(text("FileLimitDialogTitle=File Size Limit Reached"),
      text("FileLimitDialogMessage=Stopped the session \"{1}\" because it reached the file size limit. You can set this limit in Preferences.",
        runName(id)))
  end,
  memoryLimitReached_OpenRefused = failure("MemoryLimitOpenRefusedDialogTitle=Memory Limit Reached",
    "MemoryLimitOpenRefusedDialogMessage=Could not open a session because Pelisca has reached the memory limit. You can set this limit in Preferences."),
  memoryLimitReached_LoadingStopped = function(self, id)
    local title = text("MemoryLimitLoadingStoppedDialogTitle=Memory Limit Reached")
    if PeliscaApp.runManager:findAnyRun(id) then
      self:notifyFailure(title, text("MemoryLimitLoadingStoppedDialogMessageWithRun=Stopped the session \"{1}\" because Pelisca has reached the memory limit. You can set this limit in Preferences.",
        runName(id)))
    else
      self:notifyFailure(title, text("MemoryLimitLoadingStoppedDialogMessageNoRun=Stopped a session because Pelisca has reached the memory limit. You can set this limit in Preferences."))
    end
  end,
  -- A file that does not load comes with its name: of several opened at once, the user learns which.
  unparsableTelemetryData = function(self, _, file)
    local title = text("CantOpenFileDialogTitle=Can't open file")
    if type(file) == "string" then
      self:notifyFailure(title, text("CantOpenNamedFileDialogMessage=A new session can't be opened from \"{1}\" "
        .. "because its telemetry data isn't valid.", file))
    else
      self:notifyFailure(title, text("CantOpenFileDialogMessage=A new session can't be opened because the telemetry "
        .. "data isn't valid."))
    end
  end,
  -- The file is named, as for a file that does not load.
  telemetryFileIncomplete = function(self, id, bytes)
    local lost, file = string.format("%.0f", tonumber(bytes) or 0), TelemetryRun.filePath(id)
    self:notifyFailure(text("IncompleteFileDialogTitle=Incomplete File"), file
      and text("IncompleteNamedFileDialogMessage=The file \"{2}\" ends inside a value: its last {1} bytes were not "
        .. "loaded.", lost, file)
      or text("IncompleteFileDialogMessage=The file ends inside a value: its last {1} bytes were not loaded.", lost))
  end,
  -- A capture cut by a failed write, opened with the record of its cut: the loss is told as the run knows it.
  telemetryFileCut = function(self, id, file)
    local loss = PeliscaApp.runManager:findAnyRun(id) and TelemetryRun.captureLoss(id)
    if not loss then
      return
    end
    local missing = string.format("%.0f", loss.bytesReceived - loss.bytesKept)
    local message
    if loss.framesKept then
      message = text("CutCaptureFileDialogMessage=Writing \"{1}\" failed while its session was captured: it holds {2} "
        .. "of the {3} frames received, and the last {4} bytes received were not loaded.", tostring(file),
        string.format("%d", loss.framesKept), string.format("%d", loss.framesReceived), missing)
    else
      message = text("CutCaptureFileDialogBytesMessage=Writing \"{1}\" failed while its session was captured: the "
        .. "last {2} bytes received were not loaded.", tostring(file), missing)
    end
    self:notifyFailure(text("IncompleteFileDialogTitle=Incomplete File"), message)
  end,
  browserCaptureRefused = function(self, _, answer)
    self:notifyFailure(text("BrowserCaptureRefusedDialogTitle=Can't capture the page"),
      text("BrowserCaptureRefusedDialogMessage=The browser refused to start the capture. It answered: {1}",
        tostring(answer)))
  end,
  browserConnectionFailed = function(self, _, address)
    self:notifyFailure(text("BrowserConnectionFailedDialogTitle=Can't connect to the browser"),
      text("BrowserConnectionFailedDialogMessage=Nothing answered at {1}. Check that the browser still runs with "
        .. "remote debugging on that port, then list its pages again.", tostring(address)))
  end,
  throwSimulatedException = function()
    local missing = nil
    return missing.simulatedException
  end,
  socketNotAvailable = function(self, _, port)
    self:notifyFailure(text("SocketNotAvailableDialogTitle=Can't listen for new sessions"),
      text("SocketNotAvailableDialogMessage=Pelisca will be unable to start new sessions because port {1} is already in use on this machine.",
        port))
  end,
}

-- Any other event name is ignored.
function TelemetryManager:notifyTelemetryListeners(id, name, value)
  local handle = events[name]
  if handle then
    handle(self, id, value)
  end
end

return TelemetryManager
