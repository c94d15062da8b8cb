-- The drawing utilities as pixels of off-screen surfaces, read back from the PNG the surface saves.
local Check = require "tests.Check"
local GraphicUtils = require "util.GraphicUtils"
local ColorRGBA = require "vellam.ColorRGBA"
local RectF32 = require "vellam.RectF32"
local H = rawget(_G, "Harness") or Driver

local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local folder = os.getenv("TMPDIR") or "/tmp"

-- Draws with draw(context, surface) on a transparent surface of the size, and returns pixel(x, y), which gives
-- {red, green, blue, alpha} (0 to 255) of the pixel, or nil outside the surface.
local function drawn(width, height, draw)
  local context, surface = H.supplier():CreateOffscreenSurface(width, height, false)
  draw(context, surface)
  local path = folder .. "/foundation-pixels.png"
  Check.isTrue(surface:GetSurfaceImage():SaveAsPNG(path), "saved")
  surface:Release()
  context:Release()
  local reader = io.popen(string.format("python3 '%spixels.py' '%s'", here, path))
  local width, height = reader:read("*n", "*n")
  reader:read("*l")
  local pixels = {}
  for line in reader:lines() do
    local pixel = {}
    for value in string.gmatch(line, "%d+") do
      pixel[#pixel + 1] = tonumber(value)
    end
    pixels[#pixels + 1] = pixel
  end
  reader:close()
  os.remove(path)
  Check.equal(#pixels, (width or 0) * (height or 0), "pixels read")
  return function(x, y)
    return x >= 0 and x < width and y >= 0 and y < height and pixels[y * width + x + 1] or nil
  end
end

local red = ColorRGBA.new(1, 0, 0, 1)
local empty = {0, 0, 0, 0}

-- Whether the pixels at the points are as expected ({x, y, pixel}).
local function checkPixels(pixel, expected)
  for _, point in ipairs(expected) do
    Check.same(pixel(point[1], point[2]), point[3], point[1] .. "," .. point[2])
  end
end

return {
  {
    name = "colours from hexadecimal texts paint their bytes",
    cases = {
      {text = "#f80", pixel = {255, 136, 0, 255}},
      {text = "#FF8001", pixel = {255, 128, 1, 255}},
      {text = "12 34 56", pixel = {0x12, 0x34, 0x56, 255}},
    },
    run = function(case)
      local pixel = drawn(4, 4, function(_, surface)
        surface:PaintRect(RectF32.new(0, 0, 4, 4), GraphicUtils.hexToColor(case.text))
      end)
      Check.same(pixel(1, 1), case.pixel)
    end,
  },
  {
    name = "lines cover whole pixels from their rounded ends: one high across, one wide down",
    run = function()
      local pixel = drawn(12, 12, function(_, surface)
        GraphicUtils.drawLine(surface, 1.4, 2.6, 8, 2.6, red)
        GraphicUtils.drawVertLineXYH(surface, 10, 4, 5, red)
      end)
      local full = {255, 0, 0, 255}
      checkPixels(pixel, {{1, 3, full}, {7, 3, full}, {8, 3, empty}, {0, 3, empty}, {4, 2, empty}, {4, 4, empty},
        {10, 4, full}, {10, 8, full}, {10, 9, empty}, {9, 6, empty}, {11, 6, empty}})
    end,
  },
  {
    name = "a rounded-rectangle path leaves the corners out and fills the rest",
    cases = {
      {name = "all corners", radii = {8}, corners = {empty, empty, empty, empty}},
      {name = "only the top-left", radii = {8, 0, 0, 0}, corners = {empty, "full", "full", "full"}},
    },
    run = function(case)
      local pixel = drawn(24, 24, function(context, surface)
        local path = GraphicUtils.GetRoundRectPath(context, RectF32.new(2, 2, 20, 20), unpack(case.radii))
        surface:FillPath(path, red)
        path:Release()
      end)
      local full = {255, 0, 0, 255}
      checkPixels(pixel, {{12, 12, full}, {12, 2, full}, {2, 12, full}, {21, 12, full}, {12, 21, full}})
      local corners = {{2, 2}, {21, 2}, {2, 21}, {21, 21}}
      for i, corner in ipairs(corners) do
        local expected = case.corners[i] == "full" and full or case.corners[i]
        Check.same(pixel(corner[1], corner[2]), expected, "corner " .. i)
      end
    end,
  },
  {
    name = "a checkerboard starts dark, alternates by square and row, and stays inside its rectangle",
    run = function()
      local dark, light = ColorRGBA.new(0, 0, 1, 1), ColorRGBA.new(0, 1, 0, 1)
      local pixel = drawn(12, 12, function(_, surface)
        GraphicUtils.DrawCheckerBackground(surface, RectF32.new(1, 1, 9, 7), 3, dark, light)
      end)
      local d, l = {0, 0, 255, 255}, {0, 255, 0, 255}
      checkPixels(pixel, {{1, 1, d}, {4, 1, l}, {7, 1, d}, {9, 3, d}, {1, 4, l}, {4, 4, d}, {7, 4, l},
        {1, 7, d}, {4, 7, l}, {0, 0, empty}, {10, 4, empty}, {4, 8, empty}})
    end,
  },
  {
    name = "a shadow fades outward from the rectangle, leaves its inside and a side without outset unshaded",
    run = function()
      local pixel = drawn(40, 40, function(context)
        GraphicUtils.drawRectangleShadow(context, RectF32.new(10, 10, 20, 20), ColorRGBA.new(0, 0, 0, 1), 6, 6, 0, 6)
      end)
      Check.same(pixel(20, 20), empty, "inside")
      Check.same(pixel(31, 20), empty, "the side without outset")
      for _, side in ipairs({{{9, 20}, {7, 20}, {4, 20}}, {{20, 9}, {20, 7}, {20, 4}}, {{20, 30}, {20, 32}, {20, 35}}}) do
        local near, middle, far = pixel(unpack(side[1]))[4], pixel(unpack(side[2]))[4], pixel(unpack(side[3]))[4]
        Check.isTrue(near > middle and middle > far, "fading " .. near .. " " .. middle .. " " .. far)
        Check.isTrue(near > 180 and far < 60, "from dark to clear " .. near .. " " .. far)
      end
      local corner = pixel(7, 7)[4]
      Check.isTrue(corner > 0 and corner < pixel(7, 20)[4], "the corner fades too " .. corner)
    end,
  },
}
