-- Strips of the timeline over a run of the test's own: a stand-in run manager with one run, a tab panel that keeps
-- its timers for the test to call, and a drawing context whose surface and paths record what is drawn.
local ListenerManager = require "managers.ListenerManager"
local NavigationState = require "model.NavigationState"
local qc = require "qellua.qelcontrols"

local StripFixture = {}

local channels = {"navigation", "selection", "valueScale", "currentRun", "runUpdated", "configChange",
  "displayDataChanged"}

-- A category collection of entries {name, color}; every entry shown.
local function categories(entries)
  local values = {}
  for i, entry in ipairs(entries) do
    values[i] = {index = i, name = entry.name, color = entry.color, isShown = true, track = entry.track, indentLevel = 0}
  end
  return {
    numValues = function() return #values end,
    getValue = function(_, i) return values[i] end,
  }
end
StripFixture.categories = categories

local hex = require("util.GraphicUtils").hexColorToColorRGBA

-- The fixture's category colours, as the program's colours are made.
local colours = {red = hex(0xd04040), blue = hex(0x4060d0), green = hex(0x40a040), grey = hex(0x808080)}
StripFixture.colours = colours

-- The category collections of a run, by data type.
function StripFixture.collections()
  return {
    time = categories({{name = "Rendering", color = colours.red}, {name = "Scripts", color = colours.blue}}),
    memory = categories({{name = "Bitmaps", color = colours.green}}),
    gpu = categories({{name = "Textures", color = colours.grey}}),
    events = categories({{name = "click", track = "Mouse Events"}, {name = "tick", track = "Timer Events"}}),
  }
end

-- A run of the frames given (frame records as the run data holds them), with its navigation state showing
-- `capacity` frames; fields go into the run data.
function StripFixture.run(frames, capacity, fields)
  local run = {id = 1}
  run.runData = {frames = frames, numFrames = #frames, framerates = {}, maximumTotal = {time = 0, memory = 0, gpu = 0},
    cpuUsageScale = 10000, categoryHasData = {time = {}, memory = {}, gpu = {}}}
  for key, value in pairs(fields or {}) do
    run.runData[key] = value
  end
  function run.runData:getFrames()
    return self.frames, self.numFrames
  end
  run.categories = StripFixture.collections()
  run.navigationState = NavigationState:new(run.id)
  run.navigationState.segmentCapacity = capacity or 50
  run.navigationState:setLastSegment(#frames)
  return run
end

-- Frames of the given durations (microseconds), back to back from `start`, split between the two categories.
function StripFixture.frames(durations, start)
  local frames, time = {}, start or 0
  for i, duration in ipairs(durations) do
    frames[i] = {time = {start = time, total = duration, [1] = duration / 2, [2] = duration / 2},
      cpu = {average = 5000, peak = 5000}, events = {}}
    time = time + duration
  end
  return frames
end

-- Puts a stand-in run manager holding `run` (nil: none) in place of the program's until restore().
function StripFixture.install(run)
  local lists = {}
  for _, channel in ipairs(channels) do
    lists[channel] = {}
  end
  local manager = {listeners = ListenerManager:new(lists), runs = {run}, capacity = nil,
    categories = run and run.categories or StripFixture.collections()}
  function manager:currentRun() return run end
  function manager:getEventTracks()
    local tracks = {{name = "Mouse Events", icon = "mouse"}, {name = "Timer Events", icon = "alarm"}}
    tracks["Mouse Events"], tracks["Timer Events"] = 1, 2
    return tracks
  end
  function manager:setSegmentCapacity(n)
    self.capacity = n
    if run then
      run.navigationState:setSegmentCapacity(n)
    end
  end
  StripFixture.saved = StripFixture.saved or PeliscaApp.runManager
  PeliscaApp.runManager = manager
  return manager
end

function StripFixture.restore()
  if StripFixture.saved then
    PeliscaApp.runManager = StripFixture.saved
    StripFixture.saved = nil
  end
end

-- A tab panel over a view of its own: children go into the view, timers into `timers` for the test to call.
function StripFixture.tabPanel()
  local node = qc.NewSubView()
  local tab = {node = node, timers = {}}
  function tab:ChildPushBack(child) node:ChildPushBack(child) end
  function tab:installTimer(seconds, func) self.timers[#self.timers + 1] = {seconds = seconds, func = func} end
  function tab:GetAsNode() return node end
  return tab
end

-- A drawing context recording surface calls: `calls` counts them, `rects` and `strings` keep PaintRect and DrawString
-- arguments, `segments` counts path segments and `bad` those whose coordinates were not finite or out of range.
function StripFixture.recorder()
  local record = {calls = 0, segments = 0, bad = 0, rects = {}, strings = {}, strokes = {}}
  local surface = setmetatable({}, {__index = function(_, name)
    return function(_, a, b, c, d)
      record.calls = record.calls + 1
      if name == "PaintRect" then
        record.rects[#record.rects + 1] = a
      elseif name == "DrawString" then
        record.strings[#record.strings + 1] = {text = a, x = b, y = c}
      elseif name == "StrokePath" then
        record.strokes[#record.strokes + 1] = {path = a, colour = b, width = c}
      end
    end
  end})
  record.context = {GetSurface = function() return surface end, GetSupplier = function() return nil end}
  local function point(x, y)
    record.segments = record.segments + 1
    for _, v in ipairs({x, y}) do
      if type(v) ~= "number" or v ~= v or math.abs(v) > 2 ^ 24 then
        record.bad = record.bad + 1
      end
    end
  end
  function record.newPath()
    local path = {lines = {}}
    function path:MoveTo(x, y) point(x, y) self.from = {x, y} end
    function path:LineTo(x, y)
      point(x, y)
      self.lines[#self.lines + 1] = {self.from[1], self.from[2], x, y}
      self.from = {x, y}
    end
    function path.ClosePath() end
    function path.Release() end
    return path
  end
  return record
end

-- Makes the strip draw into the recorder.
function StripFixture.record(strip)
  local record = StripFixture.recorder()
  strip.newPath = record.newPath
  strip.strokePath = function(_, _, surface, path, colour, width) surface:StrokePath(path, colour, width) end
  return record
end

return StripFixture
