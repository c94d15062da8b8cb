-- The script object of one run: its models, its classification tables in the native database, and the commands to a live runtime.
require "util.InheritanceUtils"
local FileUtils = require "qellua.filesupport.FileUtils"
local FormatUtils = require "util.FormatUtils"
local NavigationState = require "model.NavigationState"
local RunData = require "model.RunData"
local TelemetryMetadata = require "model.TelemetryMetadata"

local Run = extends(nil)

-- Display names are cut to this many characters.
local displayNameLength = 50

function Run:init(id, quelt3DStandbyMode)
  self.id = id
  self.documentType = nil
  self.quelt3DStandbyMode = quelt3DStandbyMode
  self.isStopped = false
  self.stopAsked = false
  self.runData = RunData:new(self)
  self.navigationState = NavigationState:new(id)
  self.telemetryMetadata = TelemetryMetadata:new(self)
  self.quelt3dReplayModel = nil
  self.activityPanelSettings = nil
  self.treePanelState = {}
  self.markers = {}
  self.savedAs = nil
  self.frameCountWhenLastSaved = 0
  self.brisalNameCache = {}
  self:configure()
end

-- A module loaded afresh, so that this run has instances of its own.
local function fresh(name)
  package.loaded[name] = nil
  return require(name)
end

-- Sends the metric names and the classification tables to the run's database: the run's own time,
-- memory, event and GPU tables, then the run manager's shared ones.
function Run:configure()
  local id = self.id
  TelemetryRun.setMemoryMetrics(id, ".mem.total", ".mem.used")
  TelemetryRun.set3DMetrics(id, ".3d.resource.drawCalls", ".rend.pordash.present")
  TelemetryRun.setCPUUsageMetric(id, ".player.cpu")
  local categories = {}
  categories.time = fresh("configuration.CategoryConfig")
  categories.memory = fresh("configuration.MemoryConfig")
  categories.events = fresh("configuration.EventConfig")
  categories.gpu = fresh("configuration.GPUStatsConfig")
  self.categories = categories
  categories.time:loadTable(TelemetryRun.setCategoryTable, id)
  categories.memory:loadTable(TelemetryRun.setMemoryTable, id)
  categories.events:loadTable(TelemetryRun.setEventTable, id)
  categories.gpu:loadTable(TelemetryRun.setGPUTable, id)
  local shared = PeliscaApp.runManager.categories
  shared.filteredMetrics:loadTable(TelemetryRun.setTreeFilterTable, id)
  shared.redrawnRegionsMetrics:loadTable(TelemetryRun.setRedrawnRegionsTable, id)
  shared.sessionStats:loadTable(TelemetryRun.setSessionStatsTable, id)
  shared.metricSummaryAggregation:loadTable(TelemetryRun.setMetricSummaryTable, id)
end

function Run:getQuelt3dReplayModel()
  if not self.quelt3dReplayModel then
    self.quelt3dReplayModel = require("model.Quelt3dReplayModel"):new(self)
  end
  return self.quelt3dReplayModel
end

function Run:exitQuelt3DStandbyMode()
  TelemetryRun.exit3DStandbyMode(self.id)
  self.quelt3DStandbyMode = false
end

-- Stops the run's source. A live source first decodes what it had received: until it is no longer active the run is
-- not stopped, so that its data goes on taking in frames; RunData:update stops it then.
function Run:stop()
  if self.isStopped then
    return
  end
  TelemetryRun.stopRun(self.id)
  self.quelt3DStandbyMode = false
  self.stopAsked = true
  if TelemetryRun.isRunActive(self.id) then
    return
  end
  self.isStopped = true
  PeliscaApp.runManager.listeners:notify("runUpdated", self.id)
end

function Run:destroy()
  if self.quelt3dReplayModel then
    self.quelt3dReplayModel:destroy()
    self.quelt3dReplayModel = nil
  end
end

function Run:enableCategory(name, value)
  TelemetryRun.sendTargetCommand(self.id, value and ".category.enable" or ".category.disable", name)
end

function Run:startCategory(name, value)
  TelemetryRun.sendTargetCommand(self.id, value and ".category.start" or ".category.stop", name)
end

function Run:pause(paused)
  TelemetryRun.sendTargetCommand(self.id, paused and ".player.pause" or ".player.resume")
end

-- The saved or opened file's name (not for trace runs), else the movie's display name or name cut
-- to 50 characters, else "...".
function Run:getDisplayName()
  if self.savedAs and self.documentType ~= "tracing" then
    return FormatUtils.decodeURL(FileUtils.GetFilenameFromPath(self.savedAs))
  end
  local data = self.runData
  local name = data.qvxDisplayName or data.qvxName
  if name then
    return FormatUtils.utf8sub(name, 1, displayNameLength)
  end
  return "..."
end

function Run:getDisplayNameNoSuffix()
  local name = self:getDisplayName()
  name = string.match(name, "^(.+)%.qvx$") or name
  return string.match(name, "^(.+)%.kvl$") or name
end

-- Whether the file the run was opened from or last saved to is still its own under that name: one that another save
-- or program replaced, rewrote or removed since holds none of the run's data (a trace's threads are not saved). The
-- last answer, at once: the file is checked on a thread of its own meanwhile, and a changed answer is told on the
-- run manager's channel "savedFileAnswer".
function Run:hasItsFile()
  return self.savedAs ~= nil and (self.documentType == "tracing" or (TelemetryRun.isFileAt(self.id, self.savedAs)))
end

-- The same, checked now: for the commands that act on the file.
function Run:hasItsFileNow()
  return self.savedAs ~= nil and (self.documentType == "tracing" or TelemetryRun.checkFileAt(self.id, self.savedAs))
end

-- Whether closing the run would lose data: frames since it was opened or saved, or a file no longer its own.
function Run:isDirty()
  return self.frameCountWhenLastSaved ~= TelemetryRun.numberOfFrames(self.id)
    or (self.savedAs ~= nil and not self:hasItsFile())
end

-- Forgets the display state of a classification table; for time the packages are shown and
-- collapsed again.
function Run:clearCategoryState(dataType)
  self.categories[dataType]:clearState()
  local data = self.runData
  data.focusedCategory[dataType] = nil
  if dataType == "time" then
    for _, package in ipairs(data.packages) do
      package.isExpanded = false
      package.isShown = true
    end
  end
end

return Run
