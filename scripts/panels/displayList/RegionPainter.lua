-- Painting redrawn rectangles: stage units mapped to view pixels as floor(x + v * scale), heat levels filled white,
-- outlines stroked per category with cut sides left open, the selected activity and the pass list's items.
local RegionCollector = require "panels.displayList.RegionCollector"
local GraphicUtils = require "util.GraphicUtils"
local UIColors = require "ui.UIColors"

local RegionPainter = {}

local function newPath(context)
  return require("qellua.vellam.qelPathInterface").newPath(context)
end

-- The view rectangle {left, top, width, height} of a stage rectangle.
function RegionPainter.mapRect(mapping, rect)
  local left = math.floor(mapping.x + rect.xmin * mapping.scale)
  local top = math.floor(mapping.y + rect.ymin * mapping.scale)
  local right = math.floor(mapping.x + rect.xmax * mapping.scale)
  local bottom = math.floor(mapping.y + rect.ymax * mapping.scale)
  return {left = left, top = top, width = right - left, height = bottom - top}
end

local function fillRects(context, mapping, rects, colour)
  local RectF32 = require "vellam.RectF32"
  local path = newPath(context)
  for _, rect in ipairs(rects) do
    local r = RegionPainter.mapRect(mapping, rect)
    path:AddRect(RectF32.new(r.left, r.top, r.width, r.height))
  end
  context:GetSurface():FillPath(path, colour, 0)
  path:Release()
end

-- An outline at half-pixel offsets, without the sides the rectangle was cut at.
local function addOutline(path, r, open)
  open = open or {}
  local left, top = r.left + 0.5, r.top + 0.5
  local right, bottom = r.left + r.width - 0.5, r.top + r.height - 0.5
  local sides = {
    {not open.top, left, top, right, top},
    {not open.right, right, top, right, bottom},
    {not open.bottom, right, bottom, left, bottom},
    {not open.left, left, bottom, left, top},
  }
  for _, side in ipairs(sides) do
    if side[1] then
      path:MoveTo(side[2], side[3])
      path:LineTo(side[4], side[5])
    end
  end
end

-- Heat levels and outlines of the collected rectangles, categories in reverse order; outlines lineWidth wide.
function RegionPainter.paint(context, collected, mapping, categories, lineWidth)
  local surface = context:GetSurface()
  local alphas = RegionCollector.heatAlphas(collected.heat)
  local antiAlias = surface:GetAntiAliasPolicy()
  surface:SetAntiAliasPolicy(0)
  for i = #categories, 1, -1 do
    local category = categories[i]
    for level, rects in pairs(collected.heat[category] or {}) do
      fillRects(context, mapping, rects, GraphicUtils.grayToColor(1, alphas[category][level]))
    end
    local outlines = collected.outlines[category]
    if outlines and category.visible then
      local path = newPath(context)
      for _, outline in ipairs(outlines) do
        addOutline(path, RegionPainter.mapRect(mapping, outline.rect), outline.open)
      end
      surface:StrokePath(path, category.color, lineWidth)
      path:Release()
    end
  end
  if antiAlias then
    surface:SetAntiAliasPolicy(antiAlias)
  end
end

function RegionPainter.strokeRect(context, r, colour, width)
  local path = newPath(context)
  addOutline(path, r)
  context:GetSurface():StrokePath(path, colour, width)
  path:Release()
end

-- The selected activity: filled, outlined, and outlined again one pixel further out.
function RegionPainter.paintSelection(context, mapping, rect)
  if not (rect and mapping.scale > 0) then
    return
  end
  local r = RegionPainter.mapRect(mapping, rect)
  fillRects(context, mapping, {rect}, UIColors.displayListCursorFill)
  RegionPainter.strokeRect(context, r, UIColors.displayListCursorStroke, 1)
  RegionPainter.strokeRect(context, {left = r.left - 1, top = r.top - 1, width = r.width + 2, height = r.height + 2},
    UIColors.barSelected, 1)
end

-- A pass item's rounded frame: the chosen one filled in the theme's selection colour, as the trees mark their selected
-- rows, the others outlined.
function RegionPainter.paintPassItem(context, item, selected)
  local RectF32 = require "vellam.RectF32"
  local half = require("ui.UISizes").panelPadding / 2
  local rect = RectF32.new(item.left + half, item.top + half, item.width - 2 * half, item.height - 2 * half)
  local path = GraphicUtils.GetRoundRectPath(context, rect, 3)
  if selected then
    context:GetSurface():FillPath(path, RegionPainter.selectionColour(), 1)
  else
    context:GetSurface():StrokePath(path, UIColors.displayListStageBorder, 0.5)
  end
  path:Release()
end

-- The theme's fill of selected rows.
function RegionPainter.selectionColour()
  local Theme = require "qellua.qelTheme"
  return Theme.GetColor(Theme.Color_ControlFillPressed or 3)
end

return RegionPainter
