-- Mouse events as native code hands them to scripts and reads them back; sets the global
-- qellua_CreateNewQELUIMouseEvent, which takes the toolkit's twelve values as one table.
local PointF32 = require "vellam.PointF32"

local MouseEvent = {}
MouseEvent.__index = MouseEvent

-- The toolkit's mouse actions, buttons and wheel axes.
MouseEvent.kMouseAction_Down = 0
MouseEvent.kMouseAction_Up = 1
MouseEvent.kMouseAction_Move = 2
MouseEvent.kMouseAction_Wheel = 4
MouseEvent.kMouseButton_None = 0
MouseEvent.kMouseButton_Left = 1
MouseEvent.kMouseButton_Right = 2
MouseEvent.kMouseButton_Middle = 3
MouseEvent.kWheelAxis_Vertical = 0
MouseEvent.kWheelAxis_Horizontal = 1

local function number(fields, name)
  local value = fields[name]
  if value == nil then
    return 0
  end
  if type(value) ~= "number" then
    error("MouseEvent: " .. name .. " must be a number, got " .. type(value), 3)
  end
  return value
end

-- An event from the fields a script reads (any left out are 0; position a point, or x and y fields).
function MouseEvent.new(fields)
  fields = fields or {}
  local position = fields.position or {}
  return setmetatable({
    action = number(fields, "action"),
    button = number(fields, "button"),
    clickCount = number(fields, "clickCount"),
    modKey = number(fields, "modKey"),
    mouseWheelDelta = number(fields, "mouseWheelDelta"),
    mouseWheelAxis = number(fields, "mouseWheelAxis"),
    position = PointF32.new(number(position, "x"), number(position, "y")),
    rotationDegrees = number(fields, "rotationDegrees"),
    magnificationAmount = number(fields, "magnificationAmount"),
    swipeDirection = number(fields, "swipeDirection"),
    mouseWheelDeltaX = number(fields, "mouseWheelDeltaX"),
  }, MouseEvent)
end

function MouseEvent:__tostring()
  return string.format("MouseEvent(action %d, button %d, at %g, %g, modifiers %d)", self.action, self.button,
    self.position.x, self.position.y, self.modKey)
end

-- Native code gives every value as a number: the object is built without the checks of new.
function qellua_CreateNewQELUIMouseEvent(values)
  return setmetatable({
    action = values.action,
    button = values.button,
    clickCount = values.click_count,
    modKey = values.modkey,
    mouseWheelDelta = values.mouse_wheel_delta,
    mouseWheelAxis = values.wheel_axis,
    position = setmetatable({x = values.positionX, y = values.positionY}, PointF32),
    rotationDegrees = values.rotation_degrees,
    magnificationAmount = values.magnification_amount,
    swipeDirection = values.swipe_direction,
    mouseWheelDeltaX = values.mouse_wheel_deltaX,
  }, MouseEvent)
end

return MouseEvent
