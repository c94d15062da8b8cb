-- Points of two coordinates, as native code hands them to scripts; sets the global qellua_CreateNewPointF32.
local PointF32 = {}
PointF32.__index = PointF32

local function number(value, name)
  if type(value) ~= "number" then
    error("PointF32: " .. name .. " must be a number, got " .. type(value), 3)
  end
  return value
end

function PointF32.new(x, y)
  return setmetatable({x = number(x, "x"), y = number(y, "y")}, PointF32)
end

function PointF32:__tostring()
  return string.format("PointF32(%g, %g)", self.x, self.y)
end

qellua_CreateNewPointF32 = PointF32.new

return PointF32
