-- The session summary view over runs the program decoded, their frames in a pattern of two durations: chosen columns
-- hold the height of the frame, pair or group record the mapping picks, against the run's own frame statistics.
local Check = require "tests.Check"
local Fixture = require "timeline.StripFixture"
local SessionSummaryView = require "panels.timeSeries.SessionSummaryView"
local RectF32 = require "vellam.RectF32"
local qc = require "qellua.qelcontrols"

local Runs = dofile(TEST_ROOT .. "../../../scripts/tests/Runs.lua")

-- Two frames of 1000 us, then two of 3000 us, over and over.
local function duration(frame)
  return (frame - 1) % 4 < 2 and 1000 or 3000
end

-- A run of the frames and values, named so that the session filter keeps it, made current.
local function currentRun(frames, values)
  local manager = PeliscaApp.runManager
  local named = {{frame = 2, type = "char", name = ".qvx.name", value = "summary.qvx"}}
  for _, value in ipairs(values or {}) do
    named[#named + 1] = value
  end
  local run = manager:addRun(Runs.make(frames, named, duration))
  manager:updatePendingRuns()
  manager:setCurrentRun(run.id)
  Check.isTrue(require("tests.bindings.Waiting").on(function()
    run.runData:update()
    return run.runData.numFrames == frames
  end), "the run's frames arrived")
  return run
end

-- The view over the current run in a 300 x 100 strip, given to f; disconnected and the runs cleared after.
local function withView(f)
  local view = SessionSummaryView.attach(qc.NewSubView())
  local ok, problem = pcall(function()
    view:handleResize(RectF32.new(0, 0, 300, 100))
    f(view)
  end)
  view:disconnect()
  Runs.clear()
  if not ok then
    error(problem, 0)
  end
end

-- The mean frame time of frames first to last as the run's statistics give them frame by frame.
local function meanTotal(run, first, last)
  local sum = 0
  for n = first, last do
    sum = sum + TelemetryRun.queryFrameStatistics(run.id, n).time.total
  end
  return sum / (last - first + 1)
end

return {
  {
    name = "columns hold their frame, pair or group's mean time",
    cases = {
      -- 400 frames in 296 columns: frames and pairs; 1,000 frames: groups of two and pairs of them.
      {name = "400 frames", frames = 400, columns = {{0, 1, 2}, {1, 3, 3}, {3, 5, 6}, {4, 7, 7}, {295, 400, 400}}},
      {name = "1,000 frames", frames = 1000, columns = {{0, 1, 4}, {3, 13, 14}, {4, 15, 16}, {5, 17, 20}, {295, 997, 1000}}},
    },
    run = function(case)
      local run = currentRun(case.frames)
      withView(function(view)
        run.navigationState:setSliderScaleAndValue("time", 0.5, 2400)
        local scale = run.navigationState:getValueScale("time") * 96
        local record = Fixture.record(view)
        view:drawChart(record.context, view.timeChartView, "time", false)
        local tops = {}
        for _, line in ipairs(record.strokes[1].path.lines) do
          tops[line[1]] = line[4]
        end
        for _, column in ipairs(case.columns) do
          local mean = meanTotal(run, column[2], column[3])
          Check.equal(tops[column[1] + 2.5], 98 - math.floor(mean * scale),
            string.format("column %d: frames %d-%d, %g us", column[1], column[2], column[3], mean))
        end
      end)
    end,
  },
  {
    -- A movie requests its frame interval: its budget line stands at that frame time.
    name = "the budget line of a 30 fps movie at 33,333 us, half the height whose middle is that time",
    run = function()
      local run = currentRun(40, {{frame = 2, type = "int", name = ".qvx.rate", value = 33333}})
      withView(function(view)
        run.navigationState:setSliderScaleAndValue("time", 0.5, 1000000 / 30)
        local record = Fixture.record(view)
        view:drawChart(record.context, view.timeChartView, "time", true)
        Check.isTrue(#record.rects > 0, "the line drawn")
        for _, rect in ipairs(record.rects) do
          Check.equal(rect.top, 2 + 48, "the line's row")
        end
      end)
    end,
  },
}
