-- Run data: frames and session rows from updates, the virtualised frames and the aggregation pyramid.
local Check = require "tests.Check"
local Runs = require "tests.Runs"

local function value(frame, valueType, name, v)
  return {frame = frame, type = valueType, name = name, value = v}
end

-- A committed run: the run filter keeps a run of which it knows the movie name.
local function committedRun(frames, values)
  local runManager = Runs.clear()
  local run = runManager:addRun(Runs.make(frames, values or {value(2, "char", ".qvx.name", "game.qvx")}))
  runManager:updatePendingRuns()
  return run
end

local function held(frames, count)
  local list = {}
  for n = 1, count do
    if rawget(frames, n) ~= nil then
      list[#list + 1] = n
    end
  end
  return table.concat(list, " ")
end

return {
  {
    name = "update fills the frames, categories with data, frame rates, stage sizes and session rows",
    run = function()
      local run = committedRun(10, {
        value(2, "char", ".qvx.name", "game.qvx"),
        value(2, "int", ".qvx.width", 800),
        value(2, "int", ".qvx.height", 600),
        value(3, "double", ".qvx.rate", 20000),
        value(5, "double", ".qvx.rate", 0),
        value(6, "double", ".qvx.rate", 10000),
        value(7, "char", ".tlm.version", "3"),
        value(7, "char", ".player.version", "11,x,1"),
      })
      local data = run.runData
      Check.equal(data.numFrames, 10)
      Check.equal(data.qvxName, "game.qvx")
      Check.equal(data.frames[4].time.total, 1000)
      Check.isTrue(next(data.categoryHasData.time) ~= nil, "a time category has data")
      Check.equal(#data.framerates, 2, "a rate of 0 adds none")
      Check.same({data.framerates[1].framerate, data.framerates[1].startFrame, data.framerates[1].endFrame}, {50, 3, 6})
      Check.same(data.stageSizes, {{startFrame = 2, width = 800, height = 600}})
      Check.same({data:getTelemetryVersion()}, {3, 5})
      Check.equal(data.playerVersion, nil, "a malformed player version is left out")
      Check.equal(data.sessionStatistics.lastUpdate, 10)
      local rows = 0
      for i = 1, #data.sessionStatistics do
        rows = rows + #data.sessionStatistics[i]
      end
      Check.isTrue(rows >= 8, "session rows")
      local mean, fps = data:getFrameRate(2, 10)
      Check.same({mean, fps}, {1000, 1000})
    end,
  },
  {
    -- A deadline already passed lets each update take one frame.
    name = "updates until a deadline take frames in slices; quiet ones tell the panels once all are in or with the next",
    run = function()
      local runManager = Runs.clear()
      local data = runManager:addRun(Runs.make(5, {value(2, "char", ".qvx.name", "game.qvx")})).runData
      local heard = 0
      local handle = runManager.listeners:add("displayDataChanged", function()
        heard = heard + 1
      end)
      local steps = {}
      for _, quiet in ipairs({true, true, false, true, true, true}) do
        data:updateUntil(General.currentTimeMillis() - 1, quiet)
        steps[#steps + 1] = table.concat({data.numFrames, data.run.navigationState.lastSegment, tostring(data.behind),
          heard}, " ")
      end
      runManager.listeners:remove(handle)
      -- The display data changed with the first frame: told by the first update that tells.
      Check.same(steps, {"1 0 true 0", "2 0 true 0", "3 3 true 1", "4 3 true 1", "5 5 false 1", "5 5 false 1"})
    end,
  },
  {
    -- The clock stands at each time in turn; each update is past its deadline and takes one frame.
    name = "quiet updates of a run still behind tell the panels once a second, and at once when all frames are in",
    run = function()
      local runManager = Runs.clear()
      local data = runManager:addRun(Runs.make(6, {value(2, "char", ".qvx.name", "game.qvx")})).runData
      local clock, now = General.currentTimeMillis, 0
      General.currentTimeMillis = function() return now end
      local shown = {}
      local ok, problem = pcall(function()
        for _, at in ipairs({0, 400, 999, 1000, 1500, 1600, 1700}) do
          now = at
          data:updateUntil(at - 1, true)
          shown[#shown + 1] = data.run.navigationState.lastSegment
        end
      end)
      General.currentTimeMillis = clock
      Check.isTrue(ok, problem)
      Check.same(shown, {0, 0, 0, 4, 4, 6, 6})
    end,
  },
  {
    name = "packages are kept sorted without regard to case, children after their parents",
    run = function()
      local data = committedRun(3).runData
      Check.isTrue(data:addPackages({{name = "zeta"}, {name = "Alpha"}, {name = "com.beta", parent = "userOmbrel"},
        {name = "userOmbrel"}}))
      Check.isTrue(not data:addPackages({{name = "zeta"}}), "known indices add nothing")
      local order = {}
      for i, entry in ipairs(data.packages) do
        order[i] = entry.name
      end
      Check.same(order, {"Alpha", "com.beta", "User Packages", "zeta"})
      Check.equal(data.packageLookup.zeta.index, 1)
      Check.equal(data.packageLookup.userOmbrel.parent, nil)
    end,
  },
  {
    name = "a frame not held is fetched with its block; a far jump drops the old block but the first and last two",
    run = function()
      local data = committedRun(10).runData
      for n = 1, 10 do
        rawset(data.frames, n, nil)
      end
      Check.equal(data.frames[3].time.total, 1000)
      Check.equal(held(data.frames, 10), "2 3 4 5 6 7 8")
      local long = committedRun(600).runData
      long.inMemoryBlockSize = 100
      for n = 1, 600 do
        rawset(long.frames, n, nil)
      end
      Check.isTrue(long.frames[1] and long.frames[599] and long.frames[600] and long.frames[20])
      Check.equal(held(long.frames, 600):match("^1 2 3 "), "1 2 3 ")
      Check.isTrue(long.frames[400])
      local kept = held(long.frames, 600)
      Check.equal(kept:match("^1 (%d+) "), "350", "the new block starts 50 before the frame")
      Check.isTrue(not kept:find(" 20 ", 1, true) and kept:match("599 600$"), kept)
    end,
  },
  {
    name = "a pair of frames is summed, scaled to the larger total, with the mean total",
    run = function()
      local data = committedRun(3).runData
      local categories = data.run.categories.time
      local index
      for i = categories:numValues(), 1, -1 do
        if type(categories:getValue(i)) == "table" and not categories:getValue(i).parent then
          index = i
        end
      end
      data.aggregatedFrames = {{{time = {[index] = 30, total = 1000}}, {time = {[index] = 50, total = 2000}}}}
      data.frames = data.aggregatedFrames[1]
      data:aggregateFrameStats(2, "time")
      local pair = data.aggregatedFrames[2][1].time
      Check.same({pair[index], pair.sum, pair.total}, {50, 50, 1500})
    end,
  },
  {
    name = "a run stopped from its row shows every frame its source takes in until it is no longer active",
    run = function()
      local native = {isRunActive = TelemetryRun.isRunActive, numberOfFrames = TelemetryRun.numberOfFrames,
        stopRun = TelemetryRun.stopRun}
      -- The source has decoded 4 frames; asked to stop, it decodes the rest, 10, and ends right after the next count.
      local active, decoded, stopping = true, 4, false
      TelemetryRun.isRunActive = function() return active end
      TelemetryRun.stopRun = function() stopping = true end
      TelemetryRun.numberOfFrames = function()
        local counted = decoded
        if stopping then
          decoded, active = 10, false
        end
        return counted, false
      end
      local ok, problem = pcall(function()
        local run = committedRun(10)
        Check.equal(run.runData.numFrames, 4)
        run:stop()
        -- The session list's poll: the current run's data unless it is stopped.
        for _ = 1, 3 do
          if not run.isStopped then
            run.runData:update()
          end
        end
        Check.equal(run.runData.numFrames, 10)
        Check.isTrue(run.isStopped, "stopped once its source has ended")
      end)
      TelemetryRun.isRunActive, TelemetryRun.numberOfFrames = native.isRunActive, native.numberOfFrames
      TelemetryRun.stopRun = native.stopRun
      Check.isTrue(ok, problem)
    end,
  },
  {
    name = "a native frame count of 0 leaves the tables as they were",
    run = function()
      local data = committedRun(4).runData
      local numberOfFrames = TelemetryRun.numberOfFrames
      TelemetryRun.numberOfFrames = function()
        return 0
      end
      local ok, problem = pcall(data.update, data)
      TelemetryRun.numberOfFrames = numberOfFrames
      Check.isTrue(ok, problem)
      Check.equal(data.numFrames, 4)
      Check.equal(rawget(data.frames, 4).time.total, 1000)
    end,
  },
}
