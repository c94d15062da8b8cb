-- The mode popup helper of the redrawn-regions panel; the call-tree panels lay their toolbars out through
-- TreePanelToolbar.
local ToolbarPopup = require "panels.callTree.ToolbarPopup"

local TreeToolbar = {}
TreeToolbar.__index = TreeToolbar

function TreeToolbar.new(parentNode)
  return setmetatable({parent = parentNode}, TreeToolbar)
end

-- A hidden popup in the parent; onChoose gets the chosen item's index.
function TreeToolbar:addPopup(keys, nodeId, onChoose)
  local popup = ToolbarPopup.new(keys, nodeId, onChoose)
  popup.control:UI_Show(false)
  self.parent:ChildPushBack(popup.control)
  return popup
end

function TreeToolbar:setPopupIndex(popup, index)
  popup:setIndex(index)
end

return TreeToolbar
