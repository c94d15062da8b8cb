-- The script side's cache of one run over time: frame statistics with their aggregation pyramid, packages, frame rates and the session rows.
require "util.InheritanceUtils"
local CategoryUtils = require "util.CategoryUtils"
local FormatUtils = require "util.FormatUtils"
local FrameAggregation = require "model.FrameAggregation"
local FrameRates = require "model.FrameRates"
local SessionRows = require "model.SessionRows"

local RunData = extends(nil)

local dataTypes = {"time", "memory", "gpu"}

-- Frames the fetcher keeps before the one asked for, and the frames between its yields.
local blockLead = 50
local yieldEvery = 100
-- How far past the frame being fetched a frame asked for meanwhile may lie to join the fill.
local joinDistance = 1000
-- Milliseconds a quiet update may hold back from the panels what the run has gained.
local quietHold = 1000

function RunData:init(run)
  self.run = run
  self.qvxName, self.qvxDisplayName, self.qvxDomain = nil, nil, nil
  self.qvxWidth, self.qvxHeight = 0, 0
  self.zq3 = nil
  self.samplerUnavailable, self.samplerDisabled, self.displayObjectsDisabled = false, false, false
  self.quelt3DRecordingEnabled = nil
  self.currentSettings = {}
  self.telemetrySettings = {}
  self.detailedMetricsStarted = false
  self.isZarn = false
  self.hasCPUUsageData = false
  self.cpuUsageScale = 10000
  self.hasQuelt3DStatistics = false
  self.numPackages = 0
  self.packages = {}
  self.packageLookup = {}
  self.isDataValid = true
  self.categoryHasData = {time = {}, memory = {}, gpu = {}}
  self.framerates = {}
  self.stageSizes = {}
  self.maximumTotal = {time = 0, memory = 0, gpu = 0}
  self.maxInVintarTime = 0
  self.focusedCategory = {}
  self.numFrames = 0
  self.behind = false
  self.inMemoryBlockSize = PeliscaApp.preferences.maxFramesInLuaMemory
  self.inMemoryBlockStart = 1
  self.fetcher = nil
  self.frames = self:newFrames()
  self.aggregatedFrames = {self.frames}
  self.sessionStatistics = SessionRows.newStatistics()
end

function RunData:getFrames()
  return self.frames, self.numFrames
end

-- Major and minor telemetry protocol version: 0 and 5 until the runtime reports them.
function RunData:getTelemetryVersion()
  return self.currentSettings.majorVersion or 0, self.currentSettings.minorVersion or 5
end

-- Microseconds per frame and frames per second over the frames first to last; nil, nil for an
-- empty range or frames without times.
function RunData:getFrameRate(first, last)
  if not first or not last or last < first then
    return nil, nil
  end
  local firstFrame, lastFrame = self.frames[first], self.frames[last]
  local start = firstFrame and firstFrame.time and firstFrame.time.start
  local lastTime = lastFrame and lastFrame.time
  if not start or not lastTime or not lastTime.start or not lastTime.total then
    return nil, nil
  end
  local duration = (lastTime.start + lastTime.total - start) / (last - first + 1)
  if duration <= 0 then
    return nil, nil
  end
  return duration, 1000000 / duration
end

function RunData:getSessionStats()
  return self.sessionStatistics
end

function RunData:updateSessionStats()
  return SessionRows.update(self)
end

-- A frame the run gives no statistics for counts as one without values.
local function emptyStats()
  return {time = {total = 0}, memory = {total = 0}, gpu = {total = 0}, events = {}, trackEvents = {}}
end

local function notify(channel, ...)
  PeliscaApp.runManager.listeners:notify(channel, ...)
end

-- The frame-statistics table of frame n (of group n of 2^level frames), "other" values fixed up, or
-- nil when the run gives none.
function RunData:getFrameStats(n, level)
  local id = self.run.id
  local stats
  if level and level > 0 then
    local size = 2 ^ level
    stats = TelemetryRun.queryAggregateFrameStatistics(id, (n - 1) * size + 1, n * size)
  else
    stats = TelemetryRun.queryFrameStatistics(id, n)
  end
  if type(stats) ~= "table" then
    return nil
  end
  for _, dataType in ipairs(dataTypes) do
    CategoryUtils.fixOtherData(stats[dataType], dataType)
  end
  FrameAggregation.countTrackEvents(stats, self.run)
  if stats.invalidData and self.isDataValid then
    self.isDataValid = false
    notify("sessionStatsUpdated")
  end
  return stats
end

-- Frame virtualisation: a frame that is not held is fetched by a coroutine that refills the block of
-- inMemoryBlockSize frames around it, yielding every 100 frames so that frames asked for meanwhile
-- are served.
function RunData:newFrames()
  return setmetatable({}, {__index = function(frames, n)
    if type(n) ~= "number" or n < 1 or n > self.numFrames or n ~= math.floor(n) then
      return nil
    end
    return self:fetchFrame(n)
  end})
end

local function dropFrames(frames, first, last)
  for n = first, last do
    frames[n] = nil
  end
end

-- The body of a fetcher: fills the block around `wanted`, yielding the frame asked for every 100
-- frames and taking the next one asked for; stops when that lies outside the block's reach.
function RunData:fillBlock(wanted)
  local frames, size = self.frames, self.inMemoryBlockSize
  if wanted < 2 or wanted > self.numFrames - 2 then
    -- Frames 1, numFrames - 1 and numFrames lie outside every block and are held once fetched.
    rawset(frames, wanted, self:getFrameStats(wanted) or emptyStats())
    return rawget(frames, wanted)
  end
  local oldStart = math.max(2, self.inMemoryBlockStart)
  local oldEnd = math.min(self.inMemoryBlockStart + size - 1, self.numFrames - 2)
  local start = math.max(2, wanted - blockLead)
  local finish = math.min(start + size - 1, self.numFrames - 2)
  if start < oldStart then
    dropFrames(frames, math.max(finish + 1, oldStart), oldEnd)
  else
    dropFrames(frames, oldStart, math.min(start - 1, oldEnd))
  end
  -- Frames held now lie in this block, also when the fill stops early.
  self.inMemoryBlockStart = start
  local filled = 0
  for n = start, finish do
    if rawget(frames, n) == nil then
      rawset(frames, n, self:getFrameStats(n) or emptyStats())
    end
    filled = filled + 1
    if filled % yieldEvery == 0 and n < finish then
      wanted = coroutine.yield(rawget(frames, wanted))
      if wanted < start or wanted > finish or wanted > n + joinDistance then
        return nil
      end
      if rawget(frames, wanted) == nil then
        rawset(frames, wanted, self:getFrameStats(wanted) or emptyStats())
      end
    end
  end
  return rawget(frames, wanted)
end

local function resume(fetcher, wanted)
  local ok, frame = coroutine.resume(fetcher, wanted)
  if not ok then
    error(frame, 0)
  end
  return frame
end

function RunData:fetchFrame(n)
  local fetcher = self.fetcher
  if fetcher and coroutine.status(fetcher) ~= "dead" and coroutine.status(fetcher) ~= "suspended" then
    -- Asked for from inside the fill itself (a listener it notified): served without keeping it.
    return self:getFrameStats(n)
  end
  if fetcher and coroutine.status(fetcher) == "suspended" then
    local frame = resume(fetcher, n)
    if frame ~= nil then
      return frame
    end
  end
  self.fetcher = coroutine.create(function(wanted)
    return self:fillBlock(wanted)
  end)
  return resume(self.fetcher, n)
end

-- Adds frame numFrames + 1 from the statistics of frame f at the level; whether display data changed.
function RunData:updateStats(f, level)
  local stats = self:getFrameStats(f, level) or emptyStats()
  local changed = false
  local cpu = stats.cpu
  if cpu and type(cpu.peak) == "number" and cpu.peak > 0 then
    changed = changed or not self.hasCPUUsageData or cpu.peak > self.cpuUsageScale
    self.hasCPUUsageData = true
    self.cpuUsageScale = math.max(self.cpuUsageScale, cpu.peak)
  end
  if self:addPackages(stats.time and stats.time.packages) then
    changed = true
  end
  for _, dataType in ipairs(dataTypes) do
    if self:updateCategoryUsed(dataType, stats[dataType]) then
      changed = true
    end
  end
  local gpu = stats.gpu
  if gpu and type(gpu.peakDrawCalls) == "number" and gpu.peakDrawCalls > 0 and not self.hasQuelt3DStatistics then
    self.hasQuelt3DStatistics = true
    changed = true
  end
  local frames = self.frames
  self.numFrames = self.numFrames + 1
  rawset(frames, self.numFrames, stats)
  for _, dataType in ipairs(dataTypes) do
    local total = stats[dataType] and stats[dataType].total
    if type(total) == "number" and total > self.maximumTotal[dataType] then
      self.maximumTotal[dataType] = total
    end
  end
  local blockEnd = self.inMemoryBlockStart + (self.inMemoryBlockSize or math.huge) - 1
  local dropped = self.numFrames - 2
  if dropped >= 2 and blockEnd < dropped then
    rawset(frames, dropped, nil)
  end
  return changed
end

-- Adds the packages with indices past numPackages; whether any was added.
function RunData:addPackages(packages)
  if type(packages) ~= "table" then
    return false
  end
  local added = false
  for index = self.numPackages + 1, #packages do
    local package = packages[index]
    local name, color = FormatUtils.getTopLevelPackageNameAndColor(package.name)
    local entry = {name = name, color = color, isShown = true, isExpanded = false, index = index,
      parentName = package.parent, hasChildren = false}
    self:insertPackage(entry)
    self.packageLookup[package.name] = entry
    self.numPackages = index
    added = true
  end
  return added
end

local function sortKey(entry)
  local key = string.lower(entry.name)
  if entry.parent then
    return sortKey(entry.parent) .. "\0" .. key
  end
  return key
end

-- Inserts a package entry sorted without regard to case, children after their parent (the package
-- its parentName names).
function RunData:insertPackage(entry)
  local parent = entry.parentName and self.packageLookup[entry.parentName]
  if parent then
    entry.parent = parent
    parent.hasChildren = true
  end
  local key = sortKey(entry)
  local position = #self.packages + 1
  for i, other in ipairs(self.packages) do
    if key < sortKey(other) then
      position = i
      break
    end
  end
  table.insert(self.packages, position, entry)
end

-- Marks the categories of the part that have data, directly or through their display data
-- sources; whether a category was marked for the first time.
function RunData:updateCategoryUsed(dataType, part)
  if type(part) ~= "table" then
    return false
  end
  local categories = self.run.categories[dataType]
  local marked = self.categoryHasData[dataType]
  local added = false
  for i = 1, categories:numValues() do
    if not marked[i] then
      local value = part[i]
      local has = value ~= nil and type(value) == "number" and value > 0
      if not has then
        local category = categories:getValue(i)
        local sources = type(category) == "table" and category.displayDataSource
        if sources then
          for _, source in ipairs(sources) do
            if type(part[source]) == "number" and part[source] > 0 then
              has = true
              break
            end
          end
        end
      end
      if has then
        marked[i] = true
        added = true
      end
    end
  end
  return added
end

-- Adds the frames (or groups of 2^level frames) the run has gained, at most maxFrames of them and, with a deadline
-- (General.currentTimeMillis), none once it has passed, then the session rows; frames left out are added by the next
-- update (behind is true until then). Tells the panels, unless it is quiet and the run is still behind: what it added
-- is told with what the next update that tells adds, at the latest a second after the first update held back. An ended
-- run stops once all of its frames are added.
local function takeIn(self, maxFrames, forceNotify, level, deadline, quiet)
  if self.updaterestrict and not maxFrames then
    return
  end
  local groupSize = 2 ^ (level or 0)
  local id = self.run.id
  -- Asked before the frames: a run no longer active has every frame it will have by then.
  local active = TelemetryRun.isRunActive(id)
  local count, noParsedMetrics = TelemetryRun.numberOfFrames(id)
  self.noParsedMetrics = noParsedMetrics
  local newCount = math.floor((count or 0) / groupSize)
  local last = newCount
  if maxFrames then
    last = math.min(newCount, self.numFrames + maxFrames)
  end
  local notice = self.heldNotice or {oldCount = self.numFrames, since = General.currentTimeMillis()}
  notice.displayChanged = self:addFrames(last, level, deadline) or notice.displayChanged
  self.behind = self.numFrames < newCount
  notice.sessionChanged = self:updateSessionStats() or notice.sessionChanged
  if self.updaterestrict then
    return
  end
  if quiet and self.behind and General.currentTimeMillis() - notice.since < quietHold then
    self.heldNotice = notice
  else
    self.heldNotice = nil
    self:notifyUpdate(notice.oldCount, notice.sessionChanged, notice.displayChanged, forceNotify)
  end
  if active == false and not self.behind then
    self.run:stop()
  end
end

-- update(maxFrames, forceNotify, level): adds the frames (or groups of 2^level frames) the run has gained, at most
-- maxFrames of them, then the session rows, and tells the panels.
function RunData:update(maxFrames, forceNotify, level)
  takeIn(self, maxFrames, forceNotify, level)
end

-- The live form of update: adds frames only until the deadline (General.currentTimeMillis) has passed; a quiet one
-- tells the panels once the run's last frame is added, or once a second while frames wait.
function RunData:updateUntil(deadline, quiet)
  takeIn(self, nil, false, nil, deadline, quiet)
end

-- Adds frames numFrames + 1 to last with their aggregates, stopping once the deadline (when given) has passed;
-- whether display data changed.
function RunData:addFrames(last, level, deadline)
  local displayChanged = false
  for f = self.numFrames + 1, last do
    if self:updateStats(f, level) then
      displayChanged = true
    end
    for _, dataType in ipairs(dataTypes) do
      self:aggregateFrameStats(f, dataType)
    end
    self:aggregateCPUStats(f)
    self:aggregateEventStats(f)
    self:cleanAggregateData(f)
    if deadline and General.currentTimeMillis() >= deadline then
      break
    end
  end
  return displayChanged
end

function RunData:notifyUpdate(oldCount, sessionChanged, displayChanged, forceNotify)
  if sessionChanged or forceNotify then
    notify("sessionStatsUpdated")
  end
  if displayChanged or forceNotify then
    notify("displayDataChanged")
  end
  if self.numFrames == oldCount and not forceNotify then
    return
  end
  local navigation = self.run.navigationState
  navigation:setLastSegment(self.numFrames)
  if oldCount == 0 or forceNotify then
    self:setInitialScales()
  end
  local runManager = PeliscaApp.runManager
  if runManager:currentRun() == self.run then
    notify("runUpdated", self.run.id)
  end
end

-- The time scale from the frame budget of the last known frame rate, memory and GPU from 0.6 of the largest total.
function RunData:setInitialScales()
  local navigation = self.run.navigationState
  local budget = FrameRates.frameBudget(self.framerates[#self.framerates])
  if budget then
    navigation:setSliderScaleAndValue("time", 0.5, budget)
  end
  local lastFrame = self.numFrames > 0 and self.frames[self.numFrames]
  for _, dataType in ipairs({"memory", "gpu"}) do
    local total = lastFrame and lastFrame[dataType] and lastFrame[dataType].total
    if type(total) == "number" and total > 0 then
      navigation:setSliderScaleAndValue(dataType, 0.5, 0.6 * self.maximumTotal[dataType])
    end
  end
end

function RunData:aggregateFrameStats(f, dataType)
  FrameAggregation.aggregateFrameStats(self, f, dataType)
end

function RunData:aggregateCPUStats(f)
  FrameAggregation.aggregateCPUStats(self, f)
end

function RunData:aggregateEventStats(f)
  FrameAggregation.aggregateEventStats(self, f)
end

function RunData:cleanAggregateData(f)
  FrameAggregation.cleanAggregateData(self, f)
end

function RunData:fixAggregationLevel(level, totalFrames)
  FrameAggregation.fixAggregationLevel(self, level, totalFrames)
end

function RunData:dump()
  TelemetryRun.dumpMetricTree(self.run.id)
end

return RunData
