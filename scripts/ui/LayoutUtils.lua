-- Rectangle layout: centring with scaling, padding, vertical boxes and layout items.
local RectF32 = require "vellam.RectF32"

local LayoutUtils = {}

-- innerRect centred in outerRect and clipped to it; with bScaleDown it is first scaled (in place)
-- to fit. The rectangle and the scale (1 without scaling).
function LayoutUtils.smartCenter(outerRect, innerRect, bScaleDown)
  local scale = 1
  if bScaleDown then
    scale = math.min(outerRect.width / innerRect.width, outerRect.height / innerRect.height, 1)
    if scale < 1 then
      innerRect.width = innerRect.width * scale
      innerRect.height = innerRect.height * scale
    end
  end
  local centreX = outerRect.left + outerRect.width / 2
  local centreY = outerRect.top + outerRect.height / 2
  local left = math.floor(math.max(outerRect.left, centreX - innerRect.width / 2))
  local top = math.floor(math.max(outerRect.top, centreY - innerRect.height / 2))
  local right = math.min(outerRect.left + outerRect.width, left + innerRect.width)
  local bottom = math.min(outerRect.top + outerRect.height, top + innerRect.height)
  return RectF32.new(left, top, right - left, bottom - top), scale
end

-- rect less the paddings; with only padding given, all four sides take it.
function LayoutUtils.innerPad(rect, padding, paddingTop, paddingRight, paddingBottom)
  if paddingTop == nil then
    paddingTop, paddingRight, paddingBottom = padding, padding, padding
  end
  return RectF32.new(rect.left + padding, rect.top + paddingTop, rect.width - padding - paddingRight,
    rect.height - paddingTop - paddingBottom)
end

local function layOut(item, bounds)
  if type(item) == "table" then
    return item:layout(bounds)
  end
  assert(type(item) == "function", "a layout item is a table with layout(bounds) or a function of bounds")
  return item(bounds)
end

-- Lays the items out top to bottom, gap apart (items of no height take no gap); the bounds' width
-- and the height used, which is never below 0.
function LayoutUtils.layoutVBox(items, bounds, gap)
  gap = gap or 0
  local y, placed = bounds.top, false
  for _, item in pairs(items) do
    local _, height = layOut(item, RectF32.new(bounds.left, y, bounds.width, 1))
    if height and height > 0 then
      y = y + height + gap
      placed = true
    end
  end
  return bounds.width, y - bounds.top - (placed and gap or 0)
end

-- A layout item that places the node at its recommended size.
function LayoutUtils.uiNodeToLayoutItem(node)
  return function(bounds)
    local size = node:UI_GetRecommendedSize()
    bounds.width, bounds.height = size.x, size.y
    node:UI_SetLocalRectF(bounds)
    return bounds.width, bounds.height
  end
end

-- A layout item that lays out layoutItem in func(bounds, ...).
function LayoutUtils.boundsModifyingLayoutItem(layoutItem, func, ...)
  local arguments = {n = select("#", ...), ...}
  return function(bounds)
    return layOut(layoutItem, func(bounds, unpack(arguments, 1, arguments.n)))
  end
end

function LayoutUtils.spacerLayoutItem(width, height)
  return function()
    return width, height
  end
end

return LayoutUtils
