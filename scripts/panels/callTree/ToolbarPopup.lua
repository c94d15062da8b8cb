-- A toolbar popup of localised items: the chosen item's index goes to a function, and the shown item can be set
-- without notifying.
local ToolbarPopup = {}
ToolbarPopup.__index = ToolbarPopup

local function measure(text)
  return require("qellua.vellam.qelVellam").MeasureStringWidth(text)
end

-- A popup with the node id and the items of the localisation keys; onChoose gets the index a user chose.
function ToolbarPopup.new(keys, nodeId, onChoose)
  local control = require("qellua.qelcontrols").NewPopup()
  control:UI_SetNodeID(nodeId)
  local popup = setmetatable({control = control, names = {}, refreshing = false}, ToolbarPopup)
  local widest = 0
  for i, key in ipairs(keys) do
    popup.names[i] = PeliscaApp.localizer:localString(key)
    control:AddItem(popup.names[i])
    widest = math.max(widest, measure(popup.names[i]))
  end
  popup.width = widest + 40
  control:NotifyWhenChanged(function()
    if popup.refreshing then
      return
    end
    local chosen = control:GetValueString()
    for i, name in ipairs(popup.names) do
      if name == chosen then
        onChoose(i)
      end
    end
  end)
  return popup
end

function ToolbarPopup:setIndex(index)
  self.refreshing = true
  self.control:SetValueString(self.names[index])
  self.refreshing = false
end

return ToolbarPopup
