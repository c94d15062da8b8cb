-- All runs of the session: adding and loading them, the run filter's decisions, the current run, deleting with the save prompt, and the listener channels of the panels.
require "util.InheritanceUtils"
local Alert = require "qellua.uisupport.Alert"
local ClosedRunsCollection = require "managers.ClosedRunsCollection"
local ListenerManager = require "managers.ListenerManager"
local Run = require "managers.Run"
local RunFilter = require "model.RunFilter"
local TableUtils = require "util.TableUtils"

local RunManager = extends(nil)

local localizer = PeliscaApp.localizer

local channels = {"navigation", "selection", "valueScale", "quelt3dReplay", "currentRun", "runAdded", "runDeleted",
  "runUpdated", "sessionStatsUpdated", "samplerFilter", "findText", "findHighlightUpdate", "findResultsUpdate",
  "settingsChange", "activityChange", "configChange", "displayDataChanged", "renderingPass", "savedFileAnswer"}

-- Milliseconds of each idle tick given to translating names.
local idleBudget = 30

-- Milliseconds of a tick that may go to taking in what runtimes sent; what is left waits for the next tick, so
-- that the window answers however much arrives at once.
RunManager.tickBudget = 30

function RunManager:init()
  self.runs = {}
  self.pendingRuns = {}
  self.currentRunNumber = 0
  self.loadingRun = nil
  local lists = {}
  for _, channel in ipairs(channels) do
    lists[channel] = {}
  end
  self.listeners = ListenerManager:new(lists)
  self.runFilter = RunFilter:new()
  self.saveDialogTitle = localizer:localString("$$$/tavrel/app/RunManager/SaveTitle=Save Changes")
  self.segmentCapacity = nil
  self.findText = nil
  self.lastReadTime = nil
  self.turns = {}
  self.pendingLeft = 0
  self:configure()
  self.listeners:add("runDeleted", function()
    self.runFilter:refreshWhitelist()
  end)
  self.closedRunsCollection = ClosedRunsCollection.new()
  table.insert(PeliscaApp.idleListeners, function()
    self.closedRunsCollection:idle()
    self:translateNamesInIdleTime()
  end)
end

local function fresh(name)
  package.loaded[name] = nil
  return require(name)
end

-- The shared classification tables, loaded afresh; the tree filter before the session rows, which
-- add their metrics to it.
function RunManager:configure()
  local categories = {}
  categories.memory = fresh("configuration.MemoryConfig")
  categories.time = fresh("configuration.CategoryConfig")
  categories.events = fresh("configuration.EventConfig")
  categories.gpu = fresh("configuration.GPUStatsConfig")
  categories.filteredMetrics = fresh("configuration.TreeFilterConfig")
  categories.redrawnRegionsMetrics = fresh("configuration.RedrawnRegionsConfig")
  categories.sessionStats = fresh("configuration.SessionStatsConfig")
  categories.metricSummaryAggregation = fresh("configuration.MetricSummaryConfig")
  self.categories = categories
  self.eventTracks = nil
end

-- One entry {name, icon, iconOffset} per distinct track of the event table, in order; each track
-- name also maps to its position.
function RunManager:getEventTracks()
  if not self.eventTracks then
    local tracks = {}
    local events = self.categories.events
    for i = 1, events:numValues() do
      local event = events:getValue(i)
      if type(event) == "table" and event.track and not tracks[event.track] then
        tracks[#tracks + 1] = {name = event.track, icon = event.icon, iconOffset = event.iconOffset}
        tracks[event.track] = #tracks
      end
    end
    self.eventTracks = tracks
  end
  return self.eventTracks
end

-- The number of levels a file of numFrames frames is loaded at: floor(log2(numFrames / (2 x
-- maxFramesInLuaMemory))), at least 0.
local function aggregationLevel(numFrames, maxFrames)
  local level = 0
  while numFrames >= 2 * maxFrames * 2 ^ (level + 1) do
    level = level + 1
  end
  return level
end

-- Fills a run loaded from a file batch by batch at its aggregation level, translating names on the
-- way and reporting progress to the loader's monitor.
function RunManager:loadRun(run, monitor)
  self.loadingRun = run
  local data = run.runData
  data.updaterestrict = true
  local numFrames, noParsedMetrics = TelemetryRun.numberOfFrames(run.id)
  numFrames = numFrames or 0
  data.noParsedMetrics = noParsedMetrics
  local level = aggregationLevel(numFrames, PeliscaApp.preferences.maxFramesInLuaMemory)
  local groupSize = 2 ^ level
  -- A hundredth of the groups a batch, at least 100 frames' worth: each batch also asks the session's
  -- statistics and reports progress once.
  local batch = math.max(1, math.ceil(math.max(100 / groupSize, math.ceil(numFrames / groupSize) / 100)))
  local pendingNames = TelemetryRun.getNumFriendlyNamesToProcess(run.id) or 0
  local namesPerBatch = numFrames > 0 and math.max(1, pendingNames * batch * groupSize / numFrames) or 1
  local populated = 0
  while populated < numFrames and not monitor:isCanceled() do
    data:update(batch, false, level)
    populated = populated + batch * groupSize
    TelemetryRun.processFriendlyNames(run.id, namesPerBatch)
    monitor:reportProgress(populated / numFrames)
  end
  if not monitor:isCanceled() then
    if level > 0 then
      data:fixAggregationLevel(level, numFrames)
    end
    data.updaterestrict = nil
    if numFrames > 0 then
      data:update(nil, true)
    end
  end
  self.loadingRun = nil
end

-- A run the native side announced: a file run (with a monitor) is loaded, then committed or, when
-- the load was canceled, aborted; a live run waits for the run filter.
function RunManager:addRun(id, monitor, quelt3DStandbyMode, documentType)
  local run = Run:new(id, quelt3DStandbyMode)
  run.documentType = documentType
  if self.segmentCapacity then
    run.navigationState:setSegmentCapacity(self.segmentCapacity)
  end
  if monitor then
    self:loadRun(run, monitor)
  end
  table.insert(self.pendingRuns, run)
  if monitor then
    if monitor:isCanceled() then
      self:abortPendingRun(run)
    else
      self:commitPendingRun(run)
    end
  end
  return run
end

function RunManager:commitPendingRun(run)
  TableUtils.table_removeItem(self.pendingRuns, run)
  table.insert(self.runs, run)
  self.listeners:notify("runAdded", run.id)
  if PeliscaApp.preferences.autoSwitchToNewTab or self.currentRunNumber == 0 then
    self:setCurrentRun(run.id)
  end
end

function RunManager:abortPendingRun(run)
  run:destroy()
  TableUtils.table_removeItem(self.pendingRuns, run)
  TelemetryRun.closeRun(run.id)
end

-- The end of a tick's share for taking in what runtimes sent, as General.currentTimeMillis counts.
function RunManager:tickDeadline()
  return General.currentTimeMillis() + self.tickBudget
end

-- Calls visit(run) for the runs of the list in turn (at most limit of them, when given), starting after the run with
-- which the last call of this turn name stopped, until the deadline (when given) has passed; so every run is reached,
-- however many there are. The list is copied first: visit may remove runs from it. How many runs were visited.
function RunManager:inTurn(turn, list, deadline, visit, limit)
  local last = self.turns[turn]
  local runs, start = {}, last and last.position or 1
  for i, run in ipairs(list) do
    runs[i] = run
    if last and run.id == last.id then
      start = i + 1
    end
  end
  local count = math.min(#runs, limit or #runs)
  for i = 1, count do
    local position = (start + i - 2) % #runs + 1
    visit(runs[position])
    -- A run removed by now leaves its position to the run after it.
    self.turns[turn] = {id = runs[position].id, position = position}
    if deadline and General.currentTimeMillis() >= deadline then
      return i
    end
  end
  return count
end

-- The run data of the runs updated in turn until the deadline has passed, each adding frames until then (quietly:
-- see RunData.updateUntil).
function RunManager:updateRuns(turn, runs, deadline, quiet)
  self:inTurn(turn, runs, deadline, function(run)
    run.runData:updateUntil(deadline, quiet)
  end)
end

-- Updates at most limit pending runs in turn until the deadline (when given) has passed, and lets the run filter
-- commit, abort or keep each; whether a run was committed, and how many runs were updated.
function RunManager:takePendingRuns(deadline, limit)
  local committed = false
  local visited = self:inTurn("pending", self.pendingRuns, deadline, function(run)
    if deadline then
      run.runData:updateUntil(deadline)
    else
      run.runData:update()
    end
    local result = self.runFilter:checkRun(run)
    if result == RunFilter.RESULT_ABORT then
      self:abortPendingRun(run)
    elseif result == RunFilter.RESULT_COMMIT then
      self:commitPendingRun(run)
      committed = true
    end
  end, limit)
  return committed, visited
end

-- Updates each pending run, in turn until the deadline (when given) has passed, and lets the run filter commit, abort
-- or keep it; whether a run was committed. The runs the deadline left out wait for catchUp.
function RunManager:updatePendingRuns(deadline)
  local count = #self.pendingRuns
  local committed, visited = self:takePendingRuns(deadline, count)
  self.pendingLeft = count - visited
  return committed
end

-- The runs, committed and pending, whose last update left frames out; but the one left out (when given).
function RunManager:runsBehind(except)
  local behind = {}
  for _, list in ipairs({self.runs, self.pendingRuns}) do
    for _, run in ipairs(list) do
      if run.runData.behind and run ~= except then
        behind[#behind + 1] = run
      end
    end
  end
  return behind
end

-- Whether a run's last update left frames out or the last update of the pending runs left runs out.
function RunManager:hasBacklog()
  return self.pendingLeft > 0 or #self:runsBehind() > 0
end

-- What the last ticks left, each part until the deadline has passed: the frames of the current run, the pending runs
-- left out, the frames of the other runs; of each part at least one run takes a step, so all come through however
-- long the current run takes. Frames quietly: the panels hear of them once a second, or once a run has all. Whether
-- a backlog is left.
function RunManager:catchUp(deadline)
  local current = self:currentRun()
  if current and current.runData.behind then
    current.runData:updateUntil(deadline, true)
  end
  if self.pendingLeft > 0 then
    local _, visited = self:takePendingRuns(deadline, self.pendingLeft)
    self.pendingLeft = self.pendingLeft - visited
  end
  self:updateRuns("behind", self:runsBehind(current), deadline, true)
  return self:hasBacklog()
end

function RunManager:findRun(id)
  for _, run in ipairs(self.runs) do
    if run.id == id then
      return run
    end
  end
  return nil
end

-- The committed or pending run with that id, or nil.
function RunManager:findAnyRun(id)
  local run = self:findRun(id)
  if run then
    return run
  end
  for _, pending in ipairs(self.pendingRuns) do
    if pending.id == id then
      return pending
    end
  end
  return nil
end

function RunManager:currentRun()
  return self.runs[self.currentRunNumber]
end

function RunManager:setCurrentRun(id)
  local current = self:currentRun()
  if current then
    current.navigationState:clearPanelFindResults()
  end
  for i, run in ipairs(self.runs) do
    if run.id == id then
      self.currentRunNumber = i
      run.runData:updateUntil(self:tickDeadline())
      self.listeners:notify("currentRun", id)
      return
    end
  end
end

-- Deletes the run with that id (the current run without one) after the save prompt, unless it is
-- closed without one or has nothing unsaved (Run:isDirty).
function RunManager:deleteRun(id, closeWithoutPrompt, suppressNotification)
  local position
  if id == nil then
    position = self.runs[self.currentRunNumber] and self.currentRunNumber or nil
  else
    for i, run in ipairs(self.runs) do
      if run.id == id then
        position = i
      end
    end
  end
  local run = position and self.runs[position]
  if run and (closeWithoutPrompt or not run:isDirty() or self:canCloseOne(run)) then
    if position <= self.currentRunNumber then
      self.currentRunNumber = self.currentRunNumber - 1
      if self.currentRunNumber < 1 and #self.runs > 1 then
        self.currentRunNumber = 1
      end
    end
    run:destroy()
    table.remove(self.runs, position)
    TelemetryRun.closeRun(run.id)
    if not suppressNotification then
      self.listeners:notify("runDeleted", run.id)
      self.listeners:notify("currentRun")
    end
  end
  if not suppressNotification then
    self.closedRunsCollection:runsClosed()
  end
end

function RunManager:deleteRuns(runs)
  if self:canCloseMany(runs) then
    self:closeRuns(runs)
  end
end

-- Closes the runs without a prompt; the panels hear of them and the script heap is collected once for them all.
function RunManager:closeRuns(runs)
  for _, run in ipairs(runs) do
    self:deleteRun(run.id, true, true)
  end
  self.listeners:notify("runDeleted")
  self.listeners:notify("currentRun")
  self.closedRunsCollection:runsClosed()
end

-- Deletes every run but the one with that id (the current run without one).
function RunManager:deleteOtherRuns(keepId)
  if keepId == nil then
    local current = self:currentRun()
    keepId = current and current.id
  end
  self:deleteRuns(TableUtils.filter(self.runs, function(run)
    return run.id ~= keepId
  end))
end

function RunManager:deleteAllRuns()
  self:deleteRuns({unpack(self.runs)})
end

local function save(run)
  return require("commands.FileCommands").save(run.id)
end

local function ask(self, message)
  return Alert.Show(Alert.TypeYesNoCancel, Alert.IconQuestion, self.saveDialogTitle, message)
end

-- Yes saves the run (true when it was saved), No closes it unsaved, Cancel keeps it.
function RunManager:canCloseOne(run)
  local response = ask(self, localizer:localString(
    "$$$/tavrel/app/RunManager/SaveMessage=Do you want to save session \"{1}\" before closing?",
    run:getDisplayNameNoSuffix()))
  if response == Alert.ResponseYes then
    return save(run)
  end
  return response == Alert.ResponseNo
end

-- One question for the runs with frames since they were saved: Yes saves them all, stopping at the
-- first that fails.
function RunManager:canCloseMany(runs)
  local dirty = TableUtils.filter(runs, function(run)
    return run:isDirty()
  end)
  if #dirty == 0 then
    return true
  elseif #dirty == 1 then
    return self:canCloseOne(dirty[1])
  end
  local response = ask(self, localizer:localString(
    "$$$/tavrel/app/RunManager/SaveManyMessage=Do you want to save {1} sessions?", #dirty))
  if response == Alert.ResponseYes then
    for _, run in ipairs(dirty) do
      if not save(run) then
        return false
      end
    end
    return true
  end
  return response == Alert.ResponseNo
end

function RunManager:canCloseAll()
  return self:canCloseMany(self.runs)
end

function RunManager:getBrisalNameCache()
  local run = self.loadingRun or self:currentRun()
  return run and run.brisalNameCache or {}
end

function RunManager:dumpModel()
  local run = self:currentRun()
  if run then
    run.runData:dump()
  end
end

function RunManager:dumpAllModels()
  for _, run in ipairs(self.runs) do
    run.runData:dump()
  end
end

function RunManager:setSegmentCapacity(n)
  self.segmentCapacity = n
  for _, list in ipairs({self.runs, self.pendingRuns}) do
    for _, run in ipairs(list) do
      run.navigationState:setSegmentCapacity(n)
    end
  end
end

function RunManager:setFindText(text)
  if text == self.findText then
    return false
  end
  self.findText = text
  for _, run in ipairs(self.runs) do
    run.navigationState.hasSearchedEntireSession = false
  end
  self.listeners:notify("findText")
  return true
end

-- Translates pending names of the committed runs, the first run first, for about 30 ms per tick.
function RunManager:translateNamesInIdleTime()
  local start = General.currentTimeMillis()
  for _, run in ipairs(self.runs) do
    local remaining = start + idleBudget - General.currentTimeMillis()
    if remaining < 0 then
      break
    end
    TelemetryRun.processFriendlyNames(run.id, -1, remaining)
  end
end

return RunManager
