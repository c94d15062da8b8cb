-- Rounding, clamping, interval tests and polar coordinates for the panels.
local MathUtils = {}

function MathUtils.round(x)
  return math.floor(x + 0.5)
end

function MathUtils.roundToNearestMultipleOf(x, m)
  local shifted = x + m / 2
  return shifted - shifted % m
end

function MathUtils.pin(low, value, high)
  return math.max(low, math.min(value, high))
end

-- Whether the value is a number other than NaN and the infinities.
function MathUtils.isFinite(value)
  return type(value) == "number" and value == value and value > -math.huge and value < math.huge
end

function MathUtils.isBetween(low, value, high)
  return low < value and value < high
end

function MathUtils.isBetweenOrEqual(low, value, high)
  return low <= value and value <= high
end

-- Whether the intervals [b1, e1) and [b2, e2) overlap.
function MathUtils.dimensionIntersects(b1, e1, b2, e2)
  if b1 < b2 then
    return b2 < e1
  end
  return b1 < e2
end

-- Distance from (cx, cy) and the angle in degrees clockwise from straight up, in screen coordinates
-- (y grows downward). A point level with the centre lies at 90 or 270 degrees.
function MathUtils.cartesianToPolar(x, y, cx, cy)
  local dx, dy = x - cx, y - cy
  local distance = math.sqrt(dx * dx + dy * dy)
  local angle
  if dy == 0 then
    angle = dx < 0 and 270 or 90
  elseif dx < 0 then
    angle = dy < 0 and 360 - math.deg(math.atan(-dx / -dy)) or 180 + math.deg(math.atan(-dx / dy))
  else
    angle = dy < 0 and math.deg(math.atan(dx / -dy)) or 180 - math.deg(math.atan(dx / dy))
  end
  return distance, angle
end

return MathUtils
