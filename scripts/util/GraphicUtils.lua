-- Colour constants and conversions, pixel-aligned and dashed lines, gradients, rounded-rectangle paths, checkerboards, soft shadows, image tiling and hit-testing a line segment.
local ColorRGBA = require "vellam.ColorRGBA"
local MatrixF32 = require "vellam.MatrixF32"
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

local function newPath(dbot)
  return require("qellua.vellam.qelPathInterface").newPath(dbot)
end

local function shaders()
  return require "qellua.vellam.ShaderInterface"
end

-- A one-pixel line dashed 3 on, 2 off, through the centres of the end pixels.
function GraphicUtils.drawDashedLine(dbot, surface, fromX, fromY, toX, toY, color)
  local path = newPath(dbot)
  path:MoveTo(round(fromX) + 0.5, round(fromY) + 0.5)
  path:LineTo(round(toX) + 0.5, round(toY) + 0.5)
  local pen = require("qellua.vellam.PenInterface").newPen(dbot, color, 1)
  pen:SetDashPattern(3, 2)
  surface:StrokePath(path, pen)
  pen:Release()
  path:Release()
end

-- Fills rect with the shader.
local function shadeRect(dbot, surface, rect, shader)
  local path = newPath(dbot)
  path:AddRect(rect)
  surface:ShadePath(path, shader)
  path:Release()
  shader:Release()
end

-- A vertical gradient from colorTop at the top edge to colorBottom at the bottom edge.
function GraphicUtils.drawGradientBoxHorizontal(dBot, surface, areaRect, colorTop, colorBottom)
  local shader = shaders().newLinearShader(dBot, PointF32.new(areaRect.left, areaRect.top),
    PointF32.new(areaRect.left, areaRect.top + areaRect.height), colorTop, colorBottom)
  shadeRect(dBot, surface, areaRect, shader)
end

-- Paints rect dark and every other square light, each row starting one square further; nothing
-- outside rect.
function GraphicUtils.DrawCheckerBackground(surface, rect, squareSize, dark, light)
  squareSize = squareSize or 4
  dark = dark or GraphicUtils.grayToColor(0.8)
  light = light or GraphicUtils.WHITE
  surface:PaintRect(rect, dark)
  if squareSize <= 0 then
    return
  end
  local right, bottom = rect.left + rect.width, rect.top + rect.height
  local row = 0
  for y = rect.top, bottom - 1e-9, squareSize do
    local height = math.min(squareSize, bottom - y)
    for x = rect.left + (row % 2 == 0 and squareSize or 0), right - 1e-9, 2 * squareSize do
      surface:PaintRect(RectF32.new(x, y, math.min(squareSize, right - x), height), light)
    end
    row = row + 1
  end
end

-- Shades a square corner of side size with a radial gradient from the corner point, stretched by
-- scaleX and scaleY about that point.
local function shadowCorner(dbot, surface, cornerX, cornerY, square, size, scaleX, scaleY, startColor, endColor)
  local shader = shaders().newRadialShader(dbot, PointF32.new(cornerX, cornerY), PointF32.new(cornerX + size, cornerY),
    startColor, endColor)
  local scaled = scaleX ~= 1 or scaleY ~= 1
  if scaled then
    surface:PushStateStack()
    surface:Transform(MatrixF32.new(scaleX, 0, 0, 0, scaleY, 0, cornerX * (1 - scaleX), cornerY * (1 - scaleY), 1))
  end
  shadeRect(dbot, surface, square, shader)
  if scaled then
    surface:PopStateStack()
  end
end

local function shadowEdge(dbot, surface, area, fromX, fromY, toX, toY, startColor, endColor)
  local shader = shaders().newLinearShader(dbot, PointF32.new(fromX, fromY), PointF32.new(toX, toY), startColor, endColor)
  shadeRect(dbot, surface, area, shader)
end

-- A soft shadow around boundsRect fading from startColor over the four outsets; a side without an
-- outset and the corners beside it stay unshaded.
function GraphicUtils.drawRectangleShadow(dbot, boundsRect, startColor, left, top, right, bottom)
  local surface = dbot:GetSurface()
  local endColor = ColorRGBA.new(startColor.red, startColor.green, startColor.blue, 0)
  local x0, y0 = boundsRect.left, boundsRect.top
  local x1, y1 = x0 + boundsRect.width, y0 + boundsRect.height
  local w, h = boundsRect.width, boundsRect.height
  if right > 0 then
    shadowEdge(dbot, surface, RectF32.new(x1, y0, right, h), x1, y0, x1 + right, y0, startColor, endColor)
  end
  if top > 0 and right > 0 then
    shadowCorner(dbot, surface, x1, y0, RectF32.new(x1, y0 - top, top, top), top, right / top, 1, startColor, endColor)
  end
  if top > 0 then
    shadowEdge(dbot, surface, RectF32.new(x0, y0 - top, w, top), x0, y0, x0, y0 - top, startColor, endColor)
  end
  if left > 0 and top > 0 then
    shadowCorner(dbot, surface, x0, y0, RectF32.new(x0 - left, y0 - left, left, left), left, 1, top / left, startColor,
      endColor)
  end
  if left > 0 then
    shadowEdge(dbot, surface, RectF32.new(x0 - left, y0, left, h), x0, y0, x0 - left, y0, startColor, endColor)
  end
  if bottom > 0 and left > 0 then
    shadowCorner(dbot, surface, x0, y1, RectF32.new(x0 - bottom, y1, bottom, bottom), bottom, left / bottom, 1,
      startColor, endColor)
  end
  if bottom > 0 then
    shadowEdge(dbot, surface, RectF32.new(x0, y1, w, bottom), x0, y1, x0, y1 + bottom, startColor, endColor)
  end
  if bottom > 0 and right > 0 then
    shadowCorner(dbot, surface, x1, y1, RectF32.new(x1, y1, bottom, bottom), bottom, right / bottom, 1, startColor,
      endColor)
  end
end

-- Draws img over rect, clipped to it, rows from the top; each row from the left, or from the right
-- edge leftward when backwards. An image without area draws nothing.
local function tile(dbot, rect, img, alpha, backwards)
  local width, height = img:GetWidth(), img:GetHeight()
  if not width or not height or width <= 0 or height <= 0 then
    return
  end
  local surface = dbot:GetSurface()
  local clip = newPath(dbot)
  clip:AddRect(rect)
  surface:PushStateStack()
  surface:Clip(clip)
  local right, bottom = rect.left + rect.width, rect.top + rect.height
  for y = rect.top, bottom - 1e-9, height do
    if backwards then
      for x = right - width, rect.left - width + 1e-9, -width do
        surface:DrawImage(img, PointF32.new(x, y), alpha or 1)
      end
    else
      for x = rect.left, right - 1e-9, width do
        surface:DrawImage(img, PointF32.new(x, y), alpha or 1)
      end
    end
  end
  surface:PopStateStack()
  clip:Release()
end

function GraphicUtils.tileImage(dbot, rect, img, alpha)
  tile(dbot, rect, img, alpha, false)
end

function GraphicUtils.tileImageBackwards(dbot, rect, img, alpha)
  tile(dbot, rect, img, alpha, true)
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
