-- The movie's frame-rate records of the run data: each holds frames per second, the inverse of the movie's
-- requested frame interval; a frame's budget is that interval again.
local FrameRates = {}

local function positiveFinite(value)
  return type(value) == "number" and value > 0 and value < math.huge
end

-- The record for a requested interval in microseconds per frame; nil for an interval that is not above 0.
function FrameRates.record(interval, startTime, startFrame)
  if not positiveFinite(interval) then
    return nil
  end
  return {startTime = startTime, framerate = 1 / interval * 1000000, startFrame = startFrame}
end

-- The record's frames per second; nil when it holds none.
function FrameRates.framesPerSecond(record)
  local rate = record and record.framerate
  return positiveFinite(rate) and rate or nil
end

-- The microseconds one frame may take at the record's rate; nil when it holds no rate.
function FrameRates.frameBudget(record)
  local rate = FrameRates.framesPerSecond(record)
  return rate and 1000000 / rate or nil
end

return FrameRates
