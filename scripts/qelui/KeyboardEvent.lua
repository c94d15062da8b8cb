-- Keyboard events as native code hands them to scripts; sets the global qellua_CreateNewQELUIKeyboardEvent, which
-- takes the action, the character (a UTF-16 code unit), the key code, the modifier flags and whether the key repeats.
local KeyboardEvent = {}
KeyboardEvent.__index = KeyboardEvent

-- The toolkit's keyboard actions.
KeyboardEvent.kKeyboardAction_Down = 0
KeyboardEvent.kKeyboardAction_Up = 1

function KeyboardEvent.new(action, character, keyCode, modKey, isRepeat)
  return setmetatable({action = action, character = character, keyCode = keyCode, modKey = modKey,
    isRepeat = isRepeat and true or false}, KeyboardEvent)
end

function KeyboardEvent:__tostring()
  return string.format("KeyboardEvent(action %d, key %d, character %d, modifiers %d%s)", self.action, self.keyCode,
    self.character, self.modKey, self.isRepeat and ", repeat" or "")
end

qellua_CreateNewQELUIKeyboardEvent = KeyboardEvent.new

return KeyboardEvent
