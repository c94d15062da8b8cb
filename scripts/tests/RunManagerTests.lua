-- The run manager: live runs through the run filter, file loads at their aggregation level, deleting with the save prompt.
local Alert = require "qellua.uisupport.Alert"
local Check = require "tests.Check"
local FileCommands = require "commands.FileCommands"
local Runs = require "tests.Runs"

local function named(name)
  return {frame = 2, type = "char", name = ".qvx.name", value = name}
end

local function childOf(root)
  return {frame = 2, type = "char", name = ".player.root", value = root}
end

local function ids(runs)
  local list = {}
  for i, run in ipairs(runs) do
    list[i] = run.id
  end
  return list
end

-- Committed runs of the given frame counts, the first of them current; none dirty unless asked.
local function committed(counts, dirty)
  local runManager = Runs.clear()
  for i, count in ipairs(counts) do
    local run = runManager:addRun(Runs.make(count, {named("movie" .. i .. ".qvx")}))
    runManager:updatePendingRuns()
    if not (dirty and dirty[i]) then
      run.frameCountWhenLastSaved = count
    end
  end
  return runManager
end

local function withPreference(key, value, f)
  local preferences = PeliscaApp.preferences
  local old = preferences:get(key)
  preferences:set(key, value)
  local ok, problem = pcall(f)
  preferences:set(key, old)
  if not ok then
    error(problem, 0)
  end
end

return {
  {
    name = "a run announced without a monitor waits for the run filter, which commits or aborts it",
    cases = {
      {name = "movie known", values = {named("game.qvx")}, result = "commit"},
      {name = "child instance without workers", values = {named("game.qvx"), childOf("root.qvx")}, result = "abort"},
      {name = "child instance with workers", values = {named("game.qvx"), childOf("root.qvx")}, workers = true,
        result = "commit"},
      {name = "whitelist holds it", values = {named("game.qvx")}, whitelist = {"game.qvx"}, result = "commit"},
      {name = "whitelist holds others", values = {named("game.qvx")}, whitelist = {"other.qvx"}, result = "abort"},
      {name = "ended before its name came", values = {}, result = "abort"},
    },
    run = function(case)
      local runManager = Runs.clear()
      runManager.runFilter.whitelistQvxNames = case.whitelist or {}
      local id = Runs.make(5, case.values)
      local added = {}
      local handle = runManager.listeners:add("runAdded", function(runId)
        added[#added + 1] = runId
      end)
      withPreference("Workers.enabled", case.workers == true, function()
        local run = runManager:addRun(id, nil, false, "vintar")
        Check.same(ids(runManager.pendingRuns), {id}, "pending")
        Check.equal(runManager:findAnyRun(id), run)
        Check.equal(runManager:updatePendingRuns(), case.result == "commit")
      end)
      runManager.listeners:remove(handle)
      runManager.runFilter.whitelistQvxNames = {}
      Check.same(ids(runManager.pendingRuns), {})
      if case.result == "commit" then
        Check.same(ids(runManager.runs), {id})
        Check.same(added, {id})
        Check.equal(runManager:currentRun().id, id)
        Check.equal(runManager:currentRun().runData.numFrames, 5)
      else
        Check.same(ids(runManager.runs), {})
        Check.equal(TelemetryRun.numberOfFrames(id), nil, "the native run is closed")
      end
    end,
  },
  {
    name = "an active run is kept waiting until its name comes, or committed when no metric was parsed",
    cases = {
      {name = "metrics parsed", noParsedMetrics = false, result = "wait"},
      {name = "no metric parsed", noParsedMetrics = true, result = "commit"},
    },
    run = function(case)
      local isRunActive = TelemetryRun.isRunActive
      TelemetryRun.isRunActive = function()
        return true
      end
      local run = {id = 0, runData = {noParsedMetrics = case.noParsedMetrics}}
      local ok, result = pcall(PeliscaApp.runManager.runFilter.checkRun, PeliscaApp.runManager.runFilter, run)
      TelemetryRun.isRunActive = isRunActive
      Check.isTrue(ok, result)
      Check.equal(result, case.result)
    end,
  },
  {
    -- A hundredth of the groups a batch, at least 100 frames' worth.
    name = "a file run is loaded in batches at its aggregation level, then committed",
    cases = {
      {name = "1,000 frames at level 0", frames = 1000, batches = 10, levels = {}},
      -- Level 3 holds the loaded groups of four the load kept (the block and the first and last two),
      -- level 4 passed 5,000 entries and keeps its two newest, the levels above are complete.
      {name = "40,000 frames at level 2", frames = 40000, batches = 100,
        levels = {[1] = 3, [2] = 0, [3] = 5002, [4] = 2, [5] = 2500, [6] = 1250, [16] = 1}},
    },
    run = function(case)
      local runManager = Runs.clear()
      local monitor = Runs.monitor()
      local run = runManager:addRun(Runs.make(case.frames, {named("file.qvx")}), monitor, false, "vintar")
      Check.same(ids(runManager.runs), {run.id})
      Check.equal(#monitor.reports, case.batches, "batches")
      Check.equal(monitor.reports[#monitor.reports], 1, "last progress")
      local data = run.runData
      Check.equal(data.numFrames, case.frames)
      Check.equal(data.updaterestrict, nil)
      Check.equal(data.qvxName, "file.qvx")
      for k, count in pairs(case.levels) do
        local found = 0
        for _ in pairs(data.aggregatedFrames[k]) do
          found = found + 1
        end
        Check.equal(found, count, "level " .. k)
      end
      Check.equal(data.frames[case.frames - 1].time.total > 0, true, "frame n - 1")
    end,
  },
  {
    name = "a canceled load aborts the run and closes the native run",
    run = function()
      local runManager = Runs.clear()
      local id = Runs.make(300, {named("file.qvx")})
      runManager:addRun(id, Runs.monitor(0.5), false, "vintar")
      Check.same(ids(runManager.runs), {})
      Check.same(ids(runManager.pendingRuns), {})
      Check.equal(TelemetryRun.numberOfFrames(id), nil)
    end,
  },
  {
    name = "deleteRun: the current run moves on, saved runs go without a prompt, the answer decides for dirty ones",
    cases = {
      {name = "current first of three", delete = 1, left = {2, 3}, current = 2, alerts = 0},
      {name = "last of three", delete = 3, left = {1, 2}, current = 1, alerts = 0},
      {name = "dirty, Cancel", delete = 2, dirty = true, answer = Alert.ResponseCancel, left = {1, 2, 3}, current = 1,
        alerts = 1},
      {name = "dirty, No", delete = 2, dirty = true, answer = Alert.ResponseNo, left = {1, 3}, current = 1, alerts = 1},
      {name = "dirty, Yes saves", delete = 2, dirty = true, answer = Alert.ResponseYes, left = {1, 3}, current = 1,
        alerts = 1, saved = true},
      {name = "dirty, Yes but the save fails", delete = 2, dirty = true, answer = Alert.ResponseYes, saveFails = true,
        left = {1, 2, 3}, current = 1, alerts = 1, saved = true},
      {name = "dirty, closed without prompt", delete = 2, dirty = true, quiet = true, left = {1, 3}, current = 1,
        alerts = 0},
    },
    run = function(case)
      local runManager = committed({3, 4, 5}, {[case.delete] = case.dirty})
      local before = ids(runManager.runs)
      Alert.reset({case.answer})
      FileCommands.reset({not case.saveFails})
      runManager:deleteRun(before[case.delete], case.quiet)
      local left = {}
      for i, position in ipairs(case.left) do
        left[i] = before[position]
      end
      Check.same(ids(runManager.runs), left)
      Check.equal(runManager:currentRun().id, before[case.current], "current")
      Check.equal(#Alert.shown, case.alerts, "alerts")
      Check.same(FileCommands.saved, case.saved and {before[case.delete]} or {})
      if case.alerts == 1 then
        Check.equal(Alert.shown[1].type, Alert.TypeYesNoCancel)
        Check.equal(Alert.shown[1].message, "Do you want to save session \"movie" .. case.delete .. "\" before closing?")
      end
    end,
  },
  {
    name = "canCloseMany asks nothing without dirty runs, about the one, or once for several",
    cases = {
      {name = "none dirty", dirty = {}, result = true, alerts = 0},
      {name = "one dirty, Cancel", dirty = {[2] = true}, answer = Alert.ResponseCancel, result = false,
        message = "Do you want to save session \"movie2\" before closing?"},
      {name = "several dirty, No", dirty = {true, true, true}, answer = Alert.ResponseNo, result = true,
        message = "Do you want to save 3 sessions?"},
      {name = "several dirty, Yes saves all", dirty = {true, [3] = true}, answer = Alert.ResponseYes, result = true,
        message = "Do you want to save 2 sessions?", saved = {1, 3}},
      {name = "several dirty, the first save fails", dirty = {true, true}, answer = Alert.ResponseYes,
        saveResults = {false}, result = false, message = "Do you want to save 2 sessions?", saved = {1}},
    },
    run = function(case)
      local runManager = committed({3, 4, 5}, case.dirty)
      Alert.reset({case.answer})
      FileCommands.reset(case.saveResults)
      Check.equal(runManager:canCloseMany(runManager.runs), case.result)
      Check.equal(runManager:canCloseAll(), case.alerts == 0, "canCloseAll without answers")
      Check.equal(Alert.shown[1] and Alert.shown[1].message, case.message)
      local saved = {}
      for i, position in ipairs(case.saved or {}) do
        saved[i] = runManager.runs[position].id
      end
      Check.same(FileCommands.saved, saved)
    end,
  },
  {
    -- A share already spent still lets each update take one frame and each part of a tick one run.
    name = "frames and pending runs are taken in slices of a tick's share; an ended run stops once all are shown",
    run = function()
      local runManager = Runs.clear()
      local budget = runManager.tickBudget
      runManager.tickBudget = -1
      local ok, problem = pcall(function()
        local first = runManager:addRun(Runs.make(3, {named("first.qvx")}))
        local second = runManager:addRun(Runs.make(3, {named("second.qvx")}))
        local ticks = {}
        for _ = 1, 3 do
          runManager:updatePendingRuns(runManager:tickDeadline())
          local backlog = runManager:catchUp(runManager:tickDeadline())
          ticks[#ticks + 1] = table.concat({#runManager.runs, first.runData.numFrames, second.runData.numFrames,
            tostring(first.isStopped), tostring(second.isStopped), tostring(backlog)}, " ")
        end
        -- The poll commits the first run with a frame, and a frame more as it becomes current; catching up takes
        -- its last frame, commits the second run the poll left out with a frame, and takes one more of it.
        Check.same(ticks, {"2 3 2 true false true", "2 3 3 true true false", "2 3 3 true true false"})
      end)
      runManager.tickBudget = budget
      Check.isTrue(ok, problem)
    end,
  },
  {
    name = "deleteOtherRuns keeps the current run; setFindText with the same text notifies nothing",
    run = function()
      local runManager = committed({3, 4, 5})
      local current = runManager.runs[2].id
      runManager:setCurrentRun(current)
      runManager:deleteOtherRuns()
      Check.same(ids(runManager.runs), {current})
      Check.equal(runManager:currentRun().id, current)
      local heard = 0
      local handle = runManager.listeners:add("findText", function()
        heard = heard + 1
      end)
      Check.equal(runManager:setFindText("abc"), true)
      Check.equal(runManager:setFindText("abc"), false)
      runManager.listeners:remove(handle)
      Check.equal(heard, 1)
    end,
  },
}
