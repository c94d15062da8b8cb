-- The palette, sizes, layout functions, menu helpers and the drawing utilities' colours and lines.
local Check = require "tests.Check"
local GraphicUtils = require "util.GraphicUtils"
local LayoutUtils = require "ui.LayoutUtils"
local OSMenuUtils = require "ui.OSMenuUtils"
local RectF32 = require "vellam.RectF32"

-- The scripts folder, with its final "/" (empty when the tests run from inside it).
local scripts = debug.getinfo(1, "S").source:match("^@(.-)tests/[^/]*$") or "scripts/"

-- The real palette (the script tests see the stand-in under its name).
local function realColors()
  return dofile(scripts .. "ui/UIColors.lua")
end

local function rgba(color)
  return {math.floor(color.red * 255 + 0.5), math.floor(color.green * 255 + 0.5), math.floor(color.blue * 255 + 0.5),
    color.alpha}
end

local function rect(r)
  return {r.left, r.top, r.width, r.height}
end

return {
  {
    name = "the palette offers every colour the stand-in does, with the colours the formatting reads",
    run = function()
      local UIColors = realColors()
      for name in pairs(require "ui.UIColors") do
        Check.isTrue(rawget(UIColors, name) ~= nil, "the palette has no " .. name)
      end
      Check.same(rgba(UIColors.highlightedPackage), {255, 255, 255, 1})
      Check.equal(UIColors.memoryHeap, UIColors.memoryManaged, "the same colour object")
      Check.equal(UIColors.otherQVX, UIColors.otherQvx, "the name the category table reads")
      Check.equal(UIColors.memoryQVX, UIColors.memoryQvx, "the name the memory table reads")
      Check.same(rgba(UIColors.categoryDisabledText), {0x60, 0x60, 0x60, 1}, "not on Windows")
      Check.same(rgba(UIColors.outsideVintarChart), {255, 255, 255, 0.08})
      Check.same(rgba(UIColors.displayListPopupStroke), {66, 66, 66, 0.9})
      Check.equal(UIColors.renderObjects, UIColors.render)
    end,
  },
  {
    name = "hex colours",
    cases = {
      {"#fff", {255, 255, 255, 1}}, {"#336699", {0x33, 0x66, 0x99, 1}}, {"0x336699", nil}, {"xyz", nil},
      {"", nil}, {"#12", nil}, {"AbC", {0xaa, 0xbb, 0xcc, 1}},
    },
    run = function(case)
      local color = GraphicUtils.hexToColor(case[1])
      Check.same(color and rgba(color), case[2])
    end,
  },
  {
    name = "integer colours and greys",
    run = function()
      Check.same({GraphicUtils.hexColorToRGB(0x336699)}, {0x33 / 255, 0x66 / 255, 0x99 / 255})
      Check.same(rgba(GraphicUtils.hexColorToColorRGBA(0xff8000, 0.5)), {255, 128, 0, 0.5})
      Check.same(rgba(GraphicUtils.grayOneByteToColorRGBA(0x80)), {128, 128, 128, 1})
      Check.same(rgba(GraphicUtils.hexToColor("#abc", 0.25)), {0xaa, 0xbb, 0xcc, 0.25})
    end,
  },
  {
    name = "lines and rectangles land on whole pixels",
    cases = {
      {function(s) GraphicUtils.drawLine(s, 1.4, 2.6, 1.4, 10, "c") end, {1, 3, 1, 7}},
      {function(s) GraphicUtils.drawLine(s, 2, 5.5, 9.6, 5.4, "c") end, {2, 6, 8, 0}, name = "rounded ends"},
      {function(s) GraphicUtils.drawHorizLineXYW(s, 3, 4, 10, "c") end, {3, 4, 10, 1}},
      {function(s) GraphicUtils.drawVertLineXYY(s, 3, 4, 9, "c") end, {3, 4, 1, 5}},
      {function(s) GraphicUtils.paintRectXYWH(s, 0.6, 1.2, 9.5, 3.49, "c") end, {1, 1, 10, 3}},
    },
    run = function(case)
      local painted = {}
      case[1]({PaintRect = function(_, r, color) painted[#painted + 1] = rect(r) Check.equal(color, "c") end})
      Check.same(painted, {case[2]})
    end,
  },
  {
    name = "rounded-rectangle paths",
    cases = {
      {{5}, {"move 15 20", "line 95 20", "arc 95 25 5 270", "line 100 55", "arc 95 55 5 0", "line 15 60",
        "arc 15 55 5 90", "line 10 25", "arc 15 25 5 180"}},
      {{0, 30, 0, 2}, {"move 10 20", "line 80 20", "arc 80 40 20 270", "line 100 58", "arc 98 58 2 0", "line 10 60",
        "line 10 20"}, name = "square corners and radii limited to half the shorter side"},
    },
    run = function(case)
      local steps = {}
      local path = {
        MoveTo = function(_, x, y) steps[#steps + 1] = "move " .. x .. " " .. y end,
        LineTo = function(_, x, y) steps[#steps + 1] = "line " .. x .. " " .. y end,
        AddArc = function(_, centre, radius, start, sweep)
          Check.equal(sweep, 90)
          steps[#steps + 1] = "arc " .. centre.x .. " " .. centre.y .. " " .. radius .. " " .. start
        end,
      }
      GraphicUtils.AddRoundRectToPath(path, RectF32.new(10, 20, 90, 40), unpack(case[1]))
      Check.same(steps, case[2])
    end,
  },
  {
    name = "checkerboards stay inside their rectangle",
    run = function()
      local painted = {}
      local surface = {PaintRect = function(_, r, color) painted[#painted + 1] = {color, unpack(rect(r))} end}
      GraphicUtils.DrawCheckerBackground(surface, RectF32.new(0, 0, 10, 6), 4, "dark", "light")
      Check.same(painted, {{"dark", 0, 0, 10, 6}, {"light", 4, 0, 4, 4}, {"light", 0, 4, 4, 2}, {"light", 8, 4, 2, 2}})
    end,
  },
  {
    name = "tiles cover the rectangle from either side, inside a clip",
    cases = {
      {GraphicUtils.tileImage, {"push", "clip", "0 0", "4 0", "8 0", "0 3", "4 3", "8 3", "pop"}},
      {GraphicUtils.tileImageBackwards, {"push", "clip", "6 0", "2 0", "-2 0", "6 3", "2 3", "-2 3", "pop"}},
    },
    run = function(case)
      local steps = {}
      local surface = {
        PushStateStack = function() steps[#steps + 1] = "push" end,
        PopStateStack = function() steps[#steps + 1] = "pop" end,
        Clip = function() steps[#steps + 1] = "clip" end,
        DrawImage = function(_, _, at, alpha)
          Check.equal(alpha, 0.5)
          steps[#steps + 1] = at.x .. " " .. at.y
        end,
      }
      local path = {AddRect = function() end, Release = function() end}
      local saved = package.loaded["qellua.vellam.qelPathInterface"]
      package.loaded["qellua.vellam.qelPathInterface"] = {newPath = function() return path end}
      local dbot = {GetSurface = function() return surface end}
      local image = {GetWidth = function() return 4 end, GetHeight = function() return 3 end}
      local ok, problem = pcall(case[1], dbot, RectF32.new(0, 0, 10, 5), image, 0.5)
      local empty = pcall(case[1], dbot, RectF32.new(0, 0, 10, 5), {GetWidth = function() return 0 end,
        GetHeight = function() return 3 end}, 0.5)
      package.loaded["qellua.vellam.qelPathInterface"] = saved
      Check.isTrue(ok, problem)
      Check.isTrue(empty, "an empty image")
      Check.same(steps, case[2])
    end,
  },
  {
    name = "a text colour is kept where it reads on its fill, else moved towards white or black just until it does",
    cases = {
      {name = "white on black kept", colour = 0xffffff, fill = 0x000000, kept = true},
      {name = "a blue on a dark field lightened", colour = 0x1095d2, fill = 0x303030, lighter = true},
      {name = "a blue on a light field darkened", colour = 0x1095d2, fill = 0xe6e6e6, lighter = false},
      {name = "white on a light field darkened", colour = 0xffffff, fill = 0xe6e6e6, lighter = false},
      {name = "a grey on its own grey", colour = 0x808080, fill = 0x808080},
      {name = "half-transparent white on a light field", colour = 0xffffff, alpha = 0.5, fill = 0xe6e6e6,
        lighter = false},
    },
    run = function(case)
      local ColorContrast = require "util.ColorContrast"
      local colour = GraphicUtils.hexColorToColorRGBA(case.colour, case.alpha)
      local fill = GraphicUtils.hexColorToColorRGBA(case.fill)
      local shown = ColorContrast.readableOn(colour, fill)
      Check.equal(ColorContrast.readableOn(colour, fill), shown, "asked again, the same colour")
      if case.kept then
        Check.equal(shown, colour)
        return
      end
      local ratio = ColorContrast.ratio(shown, fill)
      Check.isTrue(ratio >= 4.5 and ratio < 5, "just readable: " .. ratio)
      Check.equal(shown.alpha, 1)
      if case.lighter ~= nil then
        Check.equal(ColorContrast.luminance(shown) > ColorContrast.luminance(colour), case.lighter, "lighter")
      end
      if not case.alpha and case.colour ~= 0xffffff and case.colour ~= case.fill then
        -- Mixed with white or black, the colour keeps its hue: its channels keep their order.
        Check.isTrue(shown.blue > shown.green and shown.green > shown.red, "a blue still")
      end
    end,
  },
  {
    name = "hits on a line segment",
    run = function()
      local from, to = {x = 0, y = 0}, {x = 10, y = 10}
      Check.isTrue(GraphicUtils.pointInLineSegment(from, to, {x = 5, y = 6}, 4), "beside the middle")
      Check.isTrue(not GraphicUtils.pointInLineSegment(from, to, {x = 5, y = 9}, 4), "too far aside")
      Check.isTrue(not GraphicUtils.pointInLineSegment(from, to, {x = 12, y = 12}, 4), "past the end")
      Check.isTrue(not GraphicUtils.pointInLineSegment(from, to, {x = -1, y = -1}, 4), "before the start")
    end,
  },
  {
    name = "smartCenter scales down or clips, innerPad pads",
    run = function()
      local outer = RectF32.new(10, 10, 100, 50)
      local wide = RectF32.new(0, 0, 200, 40)
      local centred, scale = LayoutUtils.smartCenter(outer, wide, true)
      Check.same({rect(centred), scale, wide.width}, {{10, 25, 100, 20}, 0.5, 100})
      centred, scale = LayoutUtils.smartCenter(outer, RectF32.new(0, 0, 200, 40), false)
      Check.same({rect(centred), scale}, {{10, 15, 100, 40}, 1})
      centred = LayoutUtils.smartCenter(outer, RectF32.new(0, 0, 21, 11), true)
      Check.same(rect(centred), {49, 29, 21, 11})
      Check.same(rect(LayoutUtils.innerPad(outer, 4)), {14, 14, 92, 42})
      Check.same(rect(LayoutUtils.innerPad(outer, 1, 2, 3, 4)), {11, 12, 96, 44})
    end,
  },
  {
    name = "vertical boxes: items of no height take no gap",
    run = function()
      local placed = {}
      local node = {
        UI_GetRecommendedSize = function() return {x = 30, y = 20} end,
        UI_SetLocalRectF = function(_, r) placed[#placed + 1] = rect(r) end,
      }
      local tableItem = {layout = function(_, bounds) placed[#placed + 1] = {bounds.top} return 50, 10 end}
      local padded = LayoutUtils.boundsModifyingLayoutItem(LayoutUtils.uiNodeToLayoutItem(node), LayoutUtils.innerPad, 2)
      local width, height = LayoutUtils.layoutVBox({tableItem, LayoutUtils.spacerLayoutItem(0, 0), padded},
        RectF32.new(5, 100, 80, 400), 5)
      Check.same({width, height}, {80, 35})
      Check.same(placed, {{100}, {7, 117, 30, 20}})
      Check.same({LayoutUtils.layoutVBox({LayoutUtils.spacerLayoutItem(9, 0)}, RectF32.new(0, 0, 10, 10), 5)}, {10, 0})
      Check.fails(function() LayoutUtils.layoutVBox({"item"}, RectF32.new(0, 0, 1, 1)) end, "a layout item is")
    end,
  },
  {
    name = "menu helpers number their commands from 1",
    run = function()
      local ran = {}
      local first, second = OSMenuUtils.MenuHelper:new(), OSMenuUtils.MenuHelper:new()
      Check.equal(first:addCommand(function() ran[#ran + 1] = "a" end), 1)
      Check.equal(first:addCommand(function() ran[#ran + 1] = "b" end), 2)
      Check.equal(second:addCommand(function() ran[#ran + 1] = "c" end), 1, "each helper from 1")
      Check.same({first:executeCommand(2), second:executeCommand(1), first:executeCommand(3), first:executeCommand(nil)},
        {true, true, false, false})
      Check.same(ran, {"b", "c"})
    end,
  },
}
