-- Colour constants and conversions, pixel-aligned lines and rectangles, rounded-rectangle paths and hit-testing a line segment.
local ColorRGBA = require "vellam.ColorRGBA"
local PointF32 = require "vellam.PointF32"
local RectF32 = require "vellam.RectF32"

local GraphicUtils = {}

local ONE_255TH = 0.00392156862745098

GraphicUtils.BLACK = ColorRGBA.new(0, 0, 0, 1)
GraphicUtils.WHITE = ColorRGBA.new(1, 1, 1, 1)
GraphicUtils.RED = ColorRGBA.new(1, 0, 0, 1)
GraphicUtils.GREEN = ColorRGBA.new(0, 1, 0, 1)
GraphicUtils.BLUE = ColorRGBA.new(0, 0, 1, 1)
GraphicUtils.YELLOW = ColorRGBA.new(1, 1, 0, 1)
GraphicUtils.TRANSBLACK = ColorRGBA.new(0, 0, 0, 0.3)
GraphicUtils.TRANSWHITE = ColorRGBA.new(1, 1, 1, 0.3)
GraphicUtils.TRANSRED = ColorRGBA.new(1, 0, 0, 0.3)
GraphicUtils.TRANSGREEN = ColorRGBA.new(0, 1, 0, 0.3)
GraphicUtils.TRANSBLUE = ColorRGBA.new(0, 0, 1, 0.3)
GraphicUtils.TRANSYELLOW = ColorRGBA.new(1, 1, 0, 0.3)

-- Red, green and blue (0 to 1) of the integer 0xRRGGBB.
function GraphicUtils.hexColorToRGB(h)
  return math.floor(h / 65536) % 256 * ONE_255TH, math.floor(h / 256) % 256 * ONE_255TH, h % 256 * ONE_255TH
end

function GraphicUtils.hexColorToColorRGBA(h, a)
  local red, green, blue = GraphicUtils.hexColorToRGB(h)
  return ColorRGBA.new(red, green, blue, a or 1)
end

function GraphicUtils.grayOneByteToColorRGBA(h, a)
  local gray = h * ONE_255TH
  return ColorRGBA.new(gray, gray, gray, a or 1)
end

-- A colour of "#rgb" or "#rrggbb" (characters other than hexadecimal digits are dropped), or nil.
function GraphicUtils.hexToColor(hexStr, alpha)
  local digits = string.gsub(tostring(hexStr), "[^%x]", "")
  local components = {}
  if #digits == 3 then
    for i = 1, 3 do
      components[i] = tonumber(string.sub(digits, i, i), 16) / 15
    end
  elseif #digits == 6 then
    for i = 1, 3 do
      components[i] = tonumber(string.sub(digits, 2 * i - 1, 2 * i), 16) / 255
    end
  else
    return nil
  end
  return ColorRGBA.new(components[1], components[2], components[3], alpha or 1)
end

function GraphicUtils.grayToColor(grayLevel, alpha)
  return ColorRGBA.new(grayLevel, grayLevel, grayLevel, alpha or 1)
end

local function round(value)
  return math.floor(value + 0.5)
end

-- A one-pixel line on pixel boundaries: a vertical line one pixel wide, any other one pixel high.
function GraphicUtils.drawLine(surface, fromX, fromY, toX, toY, color)
  fromX, fromY, toX, toY = round(fromX), round(fromY), round(toX), round(toY)
  if fromX == toX then
    toX = toX + 1
  else
    toY = toY + 1
  end
  surface:PaintRect(RectF32.new(fromX, fromY, toX - fromX, toY - fromY), color)
end

function GraphicUtils.drawHorizLineXYW(surface, x, y, width, color)
  GraphicUtils.drawLine(surface, x, y, x + width, y, color)
end

function GraphicUtils.drawHorizLineXYX(surface, x, y, toX, color)
  GraphicUtils.drawLine(surface, x, y, toX, y, color)
end

function GraphicUtils.drawVertLineXYH(surface, x, y, height, color)
  GraphicUtils.drawLine(surface, x, y, x, y + height, color)
end

function GraphicUtils.drawVertLineXYY(surface, x, y, toY, color)
  GraphicUtils.drawLine(surface, x, y, x, toY, color)
end

-- Fills the rectangle rounded to whole pixels, outlined in strokeColor when one is given.
function GraphicUtils.paintRect(surface, rect, color, strokeColor)
  local rounded = RectF32.new(round(rect.left), round(rect.top), round(rect.width), round(rect.height))
  surface:PaintRect(rounded, color)
  if strokeColor then
    surface:DrawOutline(rounded, strokeColor)
  end
end

function GraphicUtils.paintRectXYWH(surface, x, y, w, h, color, strokeColor)
  GraphicUtils.paintRect(surface, RectF32.new(x, y, w, h), color, strokeColor)
end

-- Adds a rectangle with corners of the radii given (tr, bl and br default to tl; none above half
-- the shorter side) clockwise from the top-left corner's end; corners of radius 0 are square.
function GraphicUtils.AddRoundRectToPath(path, rect, tl, tr, bl, br)
  tr, bl, br = tr or tl, bl or tl, br or tl
  local limit = math.min(rect.width, rect.height) / 2
  tl, tr, bl, br = math.min(tl, limit), math.min(tr, limit), math.min(bl, limit), math.min(br, limit)
  local left, top = rect.left, rect.top
  local right, bottom = left + rect.width, top + rect.height
  local function arc(x, y, radius, start)
    if radius > 0 then
      path:AddArc(PointF32.new(x, y), radius, start, 90)
    end
  end
  path:MoveTo(left + tl, top)
  path:LineTo(right - tr, top)
  arc(right - tr, top + tr, tr, 270)
  path:LineTo(right, bottom - br)
  arc(right - br, bottom - br, br, 0)
  path:LineTo(left + bl, bottom)
  arc(left + bl, bottom - bl, bl, 90)
  path:LineTo(left, top + tl)
  arc(left + tl, top + tl, tl, 180)
end

-- A new closed rounded-rectangle path of the drawing context dbot.
function GraphicUtils.GetRoundRectPath(dbot, rect, tl, tr, bl, br)
  local path = require("qellua.vellam.qelPathInterface").newPath(dbot)
  GraphicUtils.AddRoundRectToPath(path, rect, tl, tr, bl, br)
  path:ClosePath()
  return path
end

-- Whether hitPt lies within segWidth / 2 of the segment from p1 to p2, along its length.
function GraphicUtils.pointInLineSegment(p1, p2, hitPt, segWidth)
  local dx, dy = p2.x - p1.x, p2.y - p1.y
  local length = math.sqrt(dx * dx + dy * dy)
  local angle = math.atan2(dy, dx)
  local x, y = hitPt.x - p1.x, hitPt.y - p1.y
  local cosine, sine = math.cos(-angle), math.sin(-angle)
  local along, across = x * cosine - y * sine, x * sine + y * cosine
  local half = segWidth / 2
  return along >= 0 and along <= length and across >= -half and across <= half
end

return GraphicUtils
