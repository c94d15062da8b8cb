-- The toolkit's modifier masks and key codes (qelui/ui/Enumerations.h): a character key has the code kKey_None and
-- its text in the event's character.
local Keyboard = {
  modkey_SHIFT = 1,
  modkey_OPTION = 2,
  modkey_CMD = 4,

  kKey_None = 0,
  kKey_Space = 1,
  kKey_Backspace = 2,
  kKey_Tab = 3,
  kKey_Return = 4,
  kKey_Enter = 5,
  kKey_Escape = 6,
  kKey_PrintScreen = 31,
  kKey_ScrollLock = 32,
  kKey_Pause = 33,
  kKey_Insert = 34,
  kKey_Delete = 35,
  kKey_Home = 36,
  kKey_End = 37,
  kKey_PageUp = 38,
  kKey_PageDown = 39,
  kKey_Help = 40,
  kKey_Clear = 41,
  kKey_Left = 42,
  kKey_Right = 43,
  kKey_Up = 44,
  kKey_Down = 45,
  kKey_NumLock = 46,
  kKey_Command = 47,
  kKey_Option = 48,
  kKey_Alt = 49,
  kKey_Control = 50,
  kKey_Shift = 51,
  kKey_CapsLock = 52,
  kKey_ContextMenu = 53,
}

-- F1 to F24 are 7 to 30.
for n = 1, 24 do
  Keyboard["kKey_F" .. n] = 6 + n
end

return Keyboard
