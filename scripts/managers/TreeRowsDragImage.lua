-- The image dragged with tree rows: their cells of one column as dark rounded labels, at most a window high.
local ColorRGBA = require "vellam.ColorRGBA"
local PointF32 = require "vellam.PointF32"
local RectF32 = require "vellam.RectF32"

local TreeRowsDragImage = {}

-- The toolkit makes no off-screen surface with a side above this.
TreeRowsDragImage.maxSide = 16384
TreeRowsDragImage.labelColor = ColorRGBA.new(0x20 / 255, 0x20 / 255, 0x20 / 255, 1)
TreeRowsDragImage.labelRadius = 10

local function union(a, b)
  local left, top = math.min(a.left, b.left), math.min(a.top, b.top)
  return RectF32.new(left, top, math.max(a.left + a.width, b.left + b.width) - left,
    math.max(a.top + a.height, b.top + b.height) - top)
end

local function intersects(a, b)
  return a.left < b.left + b.width and b.left < a.left + a.width and
    a.top < b.top + b.height and b.top < a.top + a.height
end

-- The part of the rows' union that the image shows, in the union's coordinates: all of it, or when it is
-- taller than the main window a window's height from where the tree's visible content begins.
local function clipRect(tree, bounds, Workspace)
  local windowBounds = Workspace.GetMainTLWBounds()
  local rect = RectF32.new(0, 0, bounds.width, bounds.height)
  if windowBounds and bounds.height > windowBounds.height then
    local window = Workspace.GetMainTLW()
    local windowTop = window and window:UI_LocalToGlobalPointF(PointF32.new(0, 0)).y or 0
    local viewOffset = tree:UI_LocalToGlobalPointF(PointF32.new(0, 0)).y - windowTop
    local contentTop = tree:GetScrollView():GetViewedContentRectF().top
    rect.top = viewOffset < contentTop and contentTop - viewOffset or 0
    rect.height = windowBounds.height
  end
  rect.width = math.min(math.ceil(rect.width), TreeRowsDragImage.maxSide)
  rect.height = math.min(math.ceil(rect.height), TreeRowsDragImage.maxSide)
  return rect
end

-- {image, offset, clipTop, release} of the rows' cells in the column (cellTextAndColor(row) gives each
-- cell's text and colour), offset being how far the cells' union was moved to reach 0,0; nil when there
-- is nothing to draw or no surface.
function TreeRowsDragImage.draw(tree, rows, column, cellTextAndColor)
  local Workspace = require "qellua.qelWorkspace"
  local bounds = RectF32.new(0, 0, 0, 0)
  for _, row in ipairs(rows) do
    bounds = union(bounds, tree:GetCellRect(row, column))
  end
  local offset = PointF32.new(-bounds.left, -bounds.top)
  local clip = clipRect(tree, bounds, Workspace)
  local supplier = Workspace.GetSupplierFromMainTLW()
  if clip.width < 1 or clip.height < 1 or not supplier then
    return nil
  end
  local context, surface = supplier:CreateOffscreenSurface(clip.width, clip.height, false)
  if not surface then
    return nil
  end
  surface:SetAntiAliasPolicy(2)
  for _, row in ipairs(rows) do
    local cell = tree:GetCellRect(row, column)
    cell.left, cell.top = cell.left + offset.x, cell.top + offset.y
    if intersects(cell, clip) then
      cell.top = cell.top - clip.top
      local text, color = cellTextAndColor(row)
      text = text or ""
      local width = tree:MeasureStringWidth(context, text) + 10
      if width < cell.width then
        cell.width = width
      end
      surface:DrawRoundedFill(cell, TreeRowsDragImage.labelColor, TreeRowsDragImage.labelRadius)
      tree:DrawCellString(context, cell, text, color or ColorRGBA.new(1, 1, 1, 1))
    end
  end
  return {
    image = surface:GetSurfaceImage(),
    offset = offset,
    clipTop = clip.top,
    release = function()
      surface:Release()
      context:Release()
    end,
  }
end

return TreeRowsDragImage
