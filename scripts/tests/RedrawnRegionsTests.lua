-- The redrawn regions over stand-in pass trees: heat levels and outlines by mode, thumbnails' clamped rectangles,
-- heat clipped to the enclosing region, the heat alphas, the activities under a click, the stage's placement.
local Check = require "tests.Check"
local RegionCollector = require "panels.displayList.RegionCollector"
local RedrawnRegionsPanel = require "panels.displayList.RedrawnRegionsPanel"

local categoryOf = RedrawnRegionsPanel.categoryOf
local regions, objects = categoryOf(".rend.update"), categoryOf(".rend.update.object.sprite")

local function typeOf(name)
  return name == ".optimize.rend.pass" and 1 or name == ".optimize.rend.bitmapdata" and 2 or nil
end

-- A pass tree from {id, parent, name, own, cumulative, rect = {xmin, xmax, ymin, ymax}} entries; node 1 the root.
local function passTree(entries)
  local nodes, children = {}, {}
  for _, e in ipairs(entries) do
    local r = e.rect
    nodes[e[1]] = {functionName = e[3], parentId = e[2], ownTime = e[4], cumulativeTime = e[5],
      value = r and {xmin = r[1], xmax = r[2], ymin = r[3], ymax = r[4]}}
    if e[2] then
      children[e[2]] = children[e[2]] or {}
      table.insert(children[e[2]], e[1])
    end
  end
  return {getNode = function(_, id) return nodes[id] end,
    getChildrenOfNode = function(_, id) return children[id] or {} end}
end

-- A region at (10..60, 10..60) holding an object that reaches past it to 100, and a second region beside it.
local tree = passTree({
  {1, nil, ".optimize.rend.pass", 0, 1000},
  {2, 1, ".rend.update", 100, 600, rect = {10, 60, 10, 60}},
  {3, 2, ".rend.update.object.sprite", 500, 500, rect = {40, 100, 40, 100}},
  {4, 1, ".rend.update", 400, 400, rect = {70, 90, 0, 20}},
})

local function collect(mode, restrict)
  return RegionCollector.collect({tree = tree, startId = 1, mode = mode, typeId = 1, categoryOf = categoryOf,
    typeOf = typeOf, restrict = restrict})
end

local function count(t)
  local n = 0
  for _ in pairs(t) do n = n + 1 end
  return n
end

return {
  {
    name = "heat levels only outside \"color\" mode, outlines only outside \"heatmap\" mode",
    cases = {{mode = "color", heat = 0, outlines = 2}, {mode = "heatmap", heat = 2, outlines = 0},
      {mode = "both", heat = 2, outlines = 2}},
    run = function(case)
      local collected = collect(case.mode)
      Check.same({count(collected.heat), count(collected.outlines)}, {case.heat, case.outlines})
    end,
  },
  {
    name = "in the heat map an object under a region counts only where it overlaps the region",
    run = function()
      local heat = collect("heatmap").heat
      Check.same(heat[objects], {[500] = {{xmin = 40, xmax = 60, ymin = 40, ymax = 60}}})
      Check.same(heat[regions][600], {{xmin = 10, xmax = 60, ymin = 10, ymax = 60}}, "a region by its total time")
      Check.same(heat[regions][400], {{xmin = 70, xmax = 90, ymin = 0, ymax = 20}})
    end,
  },
  {
    name = "a thumbnail clamps a rectangle to the stage and leaves the cut sides open",
    run = function()
      local outlines = collect("color", {xmin = 0, xmax = 80, ymin = 0, ymax = 80}).outlines
      Check.same(outlines[objects], {{rect = {xmin = 40, xmax = 80, ymin = 40, ymax = 80},
        open = {left = false, right = true, top = false, bottom = true}}})
      local outside = collect("color", {xmin = 0, xmax = 30, ymin = 0, ymax = 30}).outlines
      Check.equal(outside[objects], nil, "a rectangle wholly outside is not drawn")
    end,
  },
  {
    name = "heat alphas: (20 + ratio x level) / 256, region ratios under 150 when other levels exist",
    cases = {
      {heat = {[objects] = {[500] = {}, [250] = {}}}, expected = {[objects] = {[500] = 220 / 256, [250] = 120 / 256}}},
      {heat = {[regions] = {[400] = {}}, [objects] = {[100] = {}}},
        expected = {[regions] = {[400] = 150 / 256}, [objects] = {[100] = 220 / 256}}},
      {heat = {[regions] = {[400] = {}, [100] = {}}},
        expected = {[regions] = {[400] = 220 / 256, [100] = (20 + 50) / 256}}},
      {heat = {[objects] = {[0] = {}}}, expected = {[objects] = {[0] = 20 / 256}}},
    },
    run = function(case)
      local alphas = RegionCollector.heatAlphas(case.heat)
      for category, levels in pairs(case.expected) do
        for level, alpha in pairs(levels) do
          Check.isTrue(math.abs(alphas[category][level] - alpha) < 1e-9, category.id .. " " .. level)
        end
      end
    end,
  },
  {
    name = "the activities under a point: the inner first, then the outer; the region fences its subtree first",
    cases = {{point = {50, 50}, expected = {3, 2}}, {point = {80, 80}, expected = {3}}, {point = {5, 5}, expected = {}},
      {point = {80, 10}, expected = {4}}},
    run = function(case)
      local found = RegionCollector.candidates({tree = tree, startId = 1, categoryOf = categoryOf,
        isShown = function(category) return category.visible end}, case.point[1], case.point[2])
      Check.same(found, case.expected)
    end,
  },
  {
    name = "rectangles that are empty, not finite or beyond 2^24 are not drawn",
    cases = {{{1, 1, 0, 5}, false}, {{0, 0 / 0, 0, 5}, false}, {{0, 2 ^ 25, 0, 5}, false}, {{5, 0, 0, 5}, true},
      {"text", false}},
    run = function(case)
      local v = case[1]
      local value = type(v) == "table" and {xmin = v[1], xmax = v[2], ymin = v[3], ymax = v[4]} or v
      Check.equal(RegionCollector.rectOf(value) ~= nil, case[2])
    end,
  },
  {
    name = "the stage is centred at the largest scale; without a size nothing is scaled",
    cases = {
      {area = {0, 0, 200, 100}, size = {400, 100}, expected = {0, 25, 0.5}},
      {area = {4, 4, 100, 100}, size = {50, 100}, expected = {29, 4, 1}},
      {area = {0, 0, 100, 100}, size = {0, 100}, expected = {0, 0, 0}},
      {area = {0, 0, 0, 100}, size = {10, 10}, expected = {0, 0, 0}},
    },
    run = function(case)
      local a = case.area
      Check.same({RedrawnRegionsPanel.displayPosition({left = a[1], top = a[2], width = a[3], height = a[4]},
        case.size[1], case.size[2])}, case.expected)
    end,
  },
  {
    name = "a changed object's mark: in the name's colour in the heat map, else the category's while it is visible",
    cases = {
      {mode = "heatmap", visible = true, expected = "name"}, {mode = "color", visible = true, expected = "category"},
      {mode = "both", visible = false, expected = "disabled"},
    },
    run = function(case)
      local UIColors = require "ui.UIColors"
      local FormatUtils = require "util.FormatUtils"
      local marked = {functionName = ".rend.update", value = {xmin = 0, xmax = 5, ymin = 0, ymax = 5, modified = true}}
      local plain = {functionName = ".rend.update", value = {xmin = 0, xmax = 5, ymin = 0, ymax = 5}}
      local panel = setmetatable({mode = case.mode}, RedrawnRegionsPanel)
      local visible = regions.visible
      regions.visible = case.visible
      local text, colour = panel:cellOf(marked, "marker")
      regions.visible = visible
      local _, nameColour = FormatUtils.functionNameToStringAndColor(".rend.update", false)
      local expected = ({name = nameColour, category = regions.color, disabled = UIColors.categoryDisabled})[case.expected]
      Check.equal(text, "\226\128\162")
      Check.same(colour, expected)
      Check.equal(panel:cellOf(plain, "marker"), nil, "no mark for an unchanged object")
    end,
  },
  {
    name = "the stage size of a frame is the last one starting at or before it",
    run = function()
      local sizes = {{startFrame = 1, width = 10}, {startFrame = 5, width = 20}, {startFrame = 9, width = 30}}
      Check.equal(RedrawnRegionsPanel.stageSizeAt(sizes, 7).width, 20)
      Check.equal(RedrawnRegionsPanel.stageSizeAt(sizes, 9).width, 30)
      Check.equal(RedrawnRegionsPanel.stageSizeAt({}, 3), nil)
    end,
  },
}
