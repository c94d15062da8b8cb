-- Screen capture and image comparison on the program's X display: a window of known pixels at the screen's
-- corner, captured at its marker, read back pixel by pixel against xwd's, and images compared.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local ColorRGBA = require "vellam.ColorRGBA"
local RectF32 = require "vellam.RectF32"
local qc = require "qellua.qelcontrols"
local Support = require "dialogs.Support"

local folder = os.getenv("TMPDIR") or "/tmp"
local width, height = 200, 150
-- The window's background, a block under the marker where a capture starts, and the marker of 25 columns of red
-- over green over blue at window row 10 from column 30.
local background, block = {17, 34, 51}, {200, 100, 50}
local markerLeft, markerTop = 30, 10

local function color(rgb)
  return ColorRGBA.new(rgb[1] / 255, rgb[2] / 255, rgb[3] / 255, 1)
end

local function paint(surface, x, y, w, h, rgb)
  surface:PaintRect(RectF32.new(x, y, w, h), color(rgb))
end

-- The marked window at the screen's top-left corner, shown and drawn; with a true changed field its pixel
-- (100, 100) takes the block's colour.
local function markedWindow()
  local view = qc.NewSubView()
  Harness.newWindow(width, height):ChildPushBack(view)
  view:UI_SetLocalRectF(RectF32.new(0, 0, width, height))
  local window = {root = view, changed = false}
  view:BindQelOperation("uiDraw", function(context)
    local surface = context:GetSurface()
    paint(surface, 0, 0, width, height, background)
    for row, rgb in ipairs({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}) do
      paint(surface, markerLeft, markerTop + row - 1, 25, 1, rgb)
    end
    paint(surface, markerLeft, markerTop + 5, 10, 10, block)
    if window.changed then
      paint(surface, 100, 100, 1, 1, block)
    end
  end)
  view:UI_Invalidate()
  Check.isTrue(Waiting.on(function()
    Harness.paint()
    local pixel = General.getPixels(markerLeft, markerTop + 5, 1, 1)
    return pixel[3] == block[1] and pixel[2] == block[2] and pixel[1] == block[3]
  end), "the window's pixels are on the screen")
  return window
end

return {
  {
    name = "getPixels gives blue, green and red row by row, as xwd reads the screen",
    run = function()
      markedWindow()
      local pixels = General.getPixels(markerLeft - 1, markerTop, 2, 3)
      Check.same(pixels, {51, 34, 17, 0, 0, 255, 51, 34, 17, 0, 255, 0, 51, 34, 17, 255, 0, 0})
      -- xwd's reading of the same pixels, dumped again until it shows the window (it may read an older frame).
      local dump, printed = folder .. "/screen.xwd", nil
      local fromXwd = Waiting.on(function()
        if os.execute(string.format("xwd -root -silent -out '%s'", dump)) ~= 0 then
          return nil
        end
        local convert = io.popen(string.format([[python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
header = struct.unpack(">25I", data[:100])
size, order, step, bpl, ncolors = header[0], header[7], header[11] // 8, header[12], header[19]
start = size + ncolors * 12
for y in range(%d, %d):
    for x in range(%d, %d):
        at = start + y * bpl + x * step
        pixel = int.from_bytes(data[at:at + step], "big" if order else "little")
        print(pixel & 255, (pixel >> 8) & 255, (pixel >> 16) & 255)
' '%s']], markerTop, markerTop + 3, markerLeft - 1, markerLeft + 1, dump))
        printed = convert:read("*a")
        convert:close()
        local values = {}
        for value in printed:gmatch("%d+") do
          values[#values + 1] = tonumber(value)
        end
        return values[1] ~= 0 and values
      end)
      Check.same(pixels, fromXwd or {}, printed)
      Check.equal(#General.getPixels(0, 0, 2, 1), 6)
    end,
  },
  {
    name = "a capture at the marker starts five rows below it and leaves twenty-five rows out",
    run = function()
      markedWindow()
      local path = folder .. "/capture-marker.png"
      os.remove(path)
      Check.equal(General.captureBitmap(path, -1, -1, width, 125), true)
      local w, h, pixels = Support.pngPixels(path)
      Check.same({w, h}, {width, 100})
      Check.same(pixels[1], {block[3], block[2], block[1]}, "the block's corner first")
      Check.same(pixels[11], {background[3], background[2], background[1]}, "the background right of the block")
      Check.same({General.captureBitmap(folder .. "/capture-none.png", -1, -1, 20, 125)},
        {false, "Capture marker not found"})
      Check.same({General.captureBitmap(folder .. "/capture-flat.png", 0, 0, 20, 25)}, {false, "Nothing to capture"})
    end,
  },
  {
    name = "images compared: equal, one pixel changed, sizes with and without trim, unreadable files",
    run = function()
      local window = markedWindow()
      local a, b = folder .. "/compare-a.png", folder .. "/compare-b.png"
      Check.equal(General.captureBitmap(a, 0, -5, 640, 505), true)
      Check.same({General.compareBitmaps(a, a)}, {true})
      Check.same({General.compareBitmaps(a, a, true)}, {false, "Different sizes: (640x455) vs (640x480)"})
      -- Within the window, whose pixels hold still: the trimmed rows of the taller capture are those five rows down.
      local tall, before = folder .. "/compare-tall.png", folder .. "/compare-before.png"
      Check.equal(General.captureBitmap(tall, 0, -5, width, 170), true)
      Check.equal(General.captureBitmap(b, 0, 0, width, 145), true)
      Check.same({General.compareBitmaps(tall, b, true)}, {true})
      Check.equal(General.captureBitmap(before, 0, -5, width, 145), true)
      Check.same({General.compareBitmaps(tall, before, true)}, {false, "Some pixels don't match."})
      window.changed = true
      window.root:UI_Invalidate()
      Check.isTrue(Waiting.on(function()
        Harness.paint()
        return General.getPixels(100, 100, 1, 1)[1] == block[3]
      end), "the changed pixel is on the screen")
      local after = folder .. "/compare-after.png"
      Check.equal(General.captureBitmap(after, 0, -5, width, 145), true)
      Check.same({General.compareBitmaps(before, after)}, {false, "Some pixels don't match."})
      local missing = folder .. "/no-such-image.png"
      Check.same({General.compareBitmaps(a, missing)}, {false, "Cannot read image: " .. missing})
      Check.same({General.compareBitmaps(missing, missing)}, {false, "Cannot read image: " .. missing})
    end,
  },
}
