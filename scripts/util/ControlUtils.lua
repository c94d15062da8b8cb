-- Static texts that act as buttons: rollover and pressed colours, and a press released over the text calls back.
local InputCapture = require "qellua.InputCapture"
local UINodeManager = require "qellua.UINodeManager"
local MouseEvent = require "qelui.MouseEvent"

local ControlUtils = {}

local function within(rect, point)
  return point.x >= 0 and point.x < rect.width and point.y >= 0 and point.y < rect.height
end

-- The text shows normal, rollover (the mouse over it) or pressed (a press on it, the mouse still over it).
-- Leaving is seen through the text as a mouse-event filter while the rollover colour shows; a press captures
-- the mouse on the text's parent, whose coordinates the text's rectangle is in.
function ControlUtils.makeStaticTextActLikeButton(textNode, normal, rollover, pressed, onPress)
  local over = false
  local function hover(on)
    if on == over then
      return
    end
    over = on
    if on then
      UINodeManager.AddMouseEventFilterNode(textNode)
    else
      UINodeManager.RemoveMouseEventFilterNode(textNode)
    end
    textNode:SetCustomTextColor(on and rollover or normal)
  end

  -- Whether a point of the node's coordinates (the text's when none) is over the text.
  local function inText(point, node)
    if node then
      point = textNode:UI_GlobalToLocalPointF(node:UI_LocalToGlobalPointF(point))
    end
    return within(textNode:UI_GetLocalRectF(), point)
  end

  local capturedBy
  local function capturedEvent(event)
    local inside = inText(event.position, capturedBy)
    if event.action == MouseEvent.kMouseAction_Move then
      textNode:SetCustomTextColor(inside and pressed or normal)
    elseif event.action == MouseEvent.kMouseAction_Up then
      hover(inside)
      textNode:SetCustomTextColor(inside and rollover or normal)
      if inside then
        onPress()
      end
    end
  end

  textNode:SetCustomTextColor(normal)
  textNode:BindQelOperation("uiPreMouseEvent", function(_, event)
    if over and event.action == MouseEvent.kMouseAction_Move and not inText(event.position) then
      hover(false)
    end
    return false
  end)
  textNode:BindQelOperation("uiMouseEvent", function(event)
    if event.action == MouseEvent.kMouseAction_Move then
      hover(true)
      return true
    elseif event.action ~= MouseEvent.kMouseAction_Down or event.button ~= MouseEvent.kMouseButton_Left then
      return false
    end
    local parent = textNode:UI_GetParentNode()
    local capture = parent and InputCapture.newInputCapture(parent, event)
    if not capture then
      return false
    end
    capturedBy = parent
    textNode:SetCustomTextColor(pressed)
    capture:BindQelOperation(InputCapture.uiMouseEvent, capturedEvent)
    UINodeManager.BeginInputCapture(capture)
    return true
  end)
end

return ControlUtils
