-- Stands in for the application's colour table until it is built: every colour is the same grey.
require "vellam.ColorRGBA"

local UIColors = {}

return setmetatable(UIColors, {__index = function(colors, name)
  local colour = qellua_CreateNewRGBA(0.5, 0.5, 0.5, 1)
  rawset(colors, name, colour)
  return colour
end})
