-- Rectangles (left, top, width, height), as native code hands them to scripts; sets the global
-- qellua_CreateNewRectF32.
local RectF32 = {}
RectF32.__index = RectF32

local function number(value, name)
  if type(value) ~= "number" then
    error("RectF32: " .. name .. " must be a number, got " .. type(value), 3)
  end
  return value
end

function RectF32.new(left, top, width, height)
  return setmetatable({left = number(left, "left"), top = number(top, "top"), width = number(width, "width"),
    height = number(height, "height")}, RectF32)
end

function RectF32:right()
  return self.left + self.width
end

function RectF32:bottom()
  return self.top + self.height
end

function RectF32:__tostring()
  return string.format("RectF32(%g, %g, %g, %g)", self.left, self.top, self.width, self.height)
end

qellua_CreateNewRectF32 = RectF32.new

return RectF32
