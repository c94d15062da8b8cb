-- What the shell's dialogs share: localised texts, the preference store, and named controls.
local qc = require "qellua.qelcontrols"

local DialogControls = {}

function DialogControls.localString(key, ...)
  return PeliscaApp.localizer:localString(key, ...)
end

function DialogControls.preferences()
  return PeliscaApp.preferences
end

-- The control under the node id; the control.
function DialogControls.named(control, id)
  control:UI_SetNodeID(id)
  return control
end

-- A text button under the node id with the label, calling action when pressed.
function DialogControls.newButton(id, label, action)
  local button = DialogControls.named(qc.NewTextButton(), id)
  button:SetLabelText(label)
  button:NotifyWhenChanged(action)
  return button
end

-- The control's recommended size, else the fallback.
function DialogControls.recommended(control, fallback)
  return control:UI_GetRecommendedSize() or fallback
end

return DialogControls
