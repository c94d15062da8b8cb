-- Colours of four components from 0 to 1, as native code hands them to scripts; sets the global
-- qellua_CreateNewRGBA.
local ColorRGBA = {}
ColorRGBA.__index = ColorRGBA

-- NaN fails both comparisons, so it is refused too.
local function component(value, name)
  if type(value) ~= "number" or not (value >= 0 and value <= 1) then
    error("ColorRGBA: " .. name .. " must be a number from 0 to 1, got " .. tostring(value), 3)
  end
  return value
end

function ColorRGBA.new(red, green, blue, alpha)
  return setmetatable({red = component(red, "red"), green = component(green, "green"), blue = component(blue, "blue"),
    alpha = component(alpha, "alpha")}, ColorRGBA)
end

function ColorRGBA:__tostring()
  return string.format("ColorRGBA(%g, %g, %g, %g)", self.red, self.green, self.blue, self.alpha)
end

qellua_CreateNewRGBA = ColorRGBA.new

return ColorRGBA
