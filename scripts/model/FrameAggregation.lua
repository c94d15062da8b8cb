-- The aggregation pyramid of a run's frames: pairwise aggregates level by level, their cleaning, and the re-basing after a load at a level.
local CategoryLayout = require "model.CategoryLayout"

local FrameAggregation = {}

local function levelOf(runData, k)
  local level = runData.aggregatedFrames[k]
  if not level then
    level = {}
    runData.aggregatedFrames[k] = level
  end
  return level
end

-- Climbs the pyramid from frame f: for each level k at which position j is even, combine(previous,
-- current, entry, a, b) fills entry j / 2 of level k + 1.
local function climb(runData, f, combine, a, b)
  local j, k = f, 1
  while j % 2 == 0 do
    local level = runData.aggregatedFrames[k]
    local first, second = rawget(level, j - 1), rawget(level, j)
    if not first or not second then
      return
    end
    local upper = levelOf(runData, k + 1)
    local entry = rawget(upper, j / 2)
    if not entry then
      entry = {}
      upper[j / 2] = entry
    end
    combine(first, second, entry, a, b)
    j, k = j / 2, k + 1
  end
end

local function sumOf(part, count)
  local sum = 0
  for i = 1, count do
    sum = sum + (part[i] or 0)
  end
  return sum
end

-- Adds a list's {duration, count} per dynamic index into sums (a missing entry counts as 0, 0).
local function addDynamic(sums, list)
  for index, item in pairs(list) do
    local sum = sums[index] or {duration = 0, count = 0}
    sum.duration = sum.duration + (item.duration or 0)
    sum.count = sum.count + (item.count or 0)
    sums[index] = sum
  end
end

-- Per dynamic index, {duration, count} summed over the two lists.
local function sumDynamic(first, second)
  local sums = {}
  addDynamic(sums, first or {})
  addDynamic(sums, second or {})
  return sums
end

-- The two parts summed, scaled so that the top-level categories add up to the larger of the two
-- sums; total is the mean of the totals.
local function combineParts(first, second, categories)
  first, second = first or {}, second or {}
  local layout = CategoryLayout.of(categories)
  local count, topLevel, dynamicData = layout.count, layout.topLevel, layout.dynamic
  local part = {}
  local s1, s2 = 0, 0
  for i = 1, count do
    local a, b = first[i] or 0, second[i] or 0
    part[i] = a + b
    if topLevel[i] then
      s1, s2 = s1 + a, s2 + b
    end
  end
  local scale = (s1 + s2 ~= 0) and math.max(s1, s2) / (s1 + s2) or 0
  for i = 1, count do
    part[i] = part[i] * scale
    local dynamic = dynamicData[i]
    if dynamic then
      part[dynamic] = sumDynamic(first[dynamic], second[dynamic])
    end
  end
  part.sum = math.max(s1, s2)
  part.total = ((first.total or 0) + (second.total or 0)) / 2
  return part
end

local function combineFrameStats(first, second, entry, dataType, categories)
  entry[dataType] = combineParts(first[dataType], second[dataType], categories)
end

function FrameAggregation.aggregateFrameStats(runData, f, dataType)
  local categories = runData.run.categories[dataType]
  local own = rawget(runData.frames, f)
  local part = own and own[dataType]
  if type(part) == "table" then
    runData.maxInVintarTime = math.max(runData.maxInVintarTime, sumOf(part, categories:numValues()))
  end
  climb(runData, f, combineFrameStats, dataType, categories)
end

local function average(stats)
  return stats.cpu and stats.cpu.average or 0
end

local function combineCPUStats(first, second, entry)
  entry.cpu = {average = math.max(average(first), average(second))}
end

function FrameAggregation.aggregateCPUStats(runData, f)
  climb(runData, f, combineCPUStats)
end

-- The frame's event counts summed per event track, numbered as the run manager's tracks are.
function FrameAggregation.countTrackEvents(stats, run)
  local counts = {}
  local events = run.categories and run.categories.events
  local tracks = PeliscaApp.runManager:getEventTracks()
  local list = stats.events
  if type(list) == "table" then
    for _, event in ipairs(list) do
      local category = events and type(event.info) == "number" and events:getValue(event.info)
      local track = type(category) == "table" and tracks[category.track]
      if track then
        counts[track] = (counts[track] or 0) + (event.count or 0)
      end
    end
  end
  stats.trackEvents = counts
end

local function addHalves(mean, counts)
  if counts then
    for track, count in pairs(counts) do
      mean[track] = (mean[track] or 0) + count / 2
    end
  end
end

local function combineEventStats(first, second, entry)
  local mean = {}
  addHalves(mean, first.trackEvents)
  addHalves(mean, second.trackEvents)
  entry.trackEvents = mean
end

function FrameAggregation.aggregateEventStats(runData, f)
  climb(runData, f, combineEventStats)
end

-- A level above the first that has passed inMemoryBlockSize entries keeps only its two newest.
function FrameAggregation.cleanAggregateData(runData, f)
  local size = runData.inMemoryBlockSize
  if not size then
    return
  end
  local j, k = f, 1
  while j % 2 == 0 do
    local half = j / 2
    local level = runData.aggregatedFrames[k + 1]
    if not level then
      return
    end
    if half > size then
      level[half - 2] = nil
    elseif half == size then
      for i = 1, size - 2 do
        level[i] = nil
      end
    else
      return
    end
    j, k = half, k + 1
  end
end

-- After a load at `level`, re-bases the run data on single frames: level k of the pyramid becomes
-- level k + level, so that the loaded tables the load kept form level level + 1; levels 2 to level
-- are empty; frames gives up the loaded tables, the frames the load left out are added one by one,
-- and frames 1, numFrames - 1 and numFrames are fetched.
function FrameAggregation.fixAggregationLevel(runData, level, totalFrames)
  local pyramid = runData.aggregatedFrames
  local frames = runData.frames
  local loaded = {}
  for n, stats in pairs(frames) do
    loaded[n] = stats
  end
  for k = #pyramid, 2, -1 do
    pyramid[k + level] = pyramid[k]
  end
  pyramid[level + 1] = loaded
  for k = 2, level do
    pyramid[k] = {}
  end
  for n in pairs(loaded) do
    frames[n] = nil
  end
  runData.numFrames = runData.numFrames * 2 ^ level
  runData.inMemoryBlockStart = 1
  runData.fetcher = nil
  for f = runData.numFrames + 1, totalFrames do
    runData:updateStats(f)
  end
  local count = runData.numFrames
  for _, n in ipairs({1, count - 1, count}) do
    if n >= 1 and rawget(frames, n) == nil then
      rawset(frames, n, runData:getFrameStats(n))
    end
  end
end

return FrameAggregation
