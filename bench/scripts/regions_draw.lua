-- A rendering pass of 5,000 region nodes (1,000 regions of four objects each on a 1920 x 1080 stage) drawn onto a
-- 960 x 540 offscreen surface as the redrawn-regions panel draws its stage, in each mode, beside the same rectangles
-- filled and stroked straight onto the surface by a plain loop (one fill and one stroke per rectangle, no
-- collection); p50 and p95 of 10 paints (process time) and the ratio of each p50 to the plain loop's, and each mode's
-- collection alone. A probe of the program:
--   pelisca --testtype probe --testsuite bench/scripts/regions_draw.lua
-- With REGIONS_RECTS set, the plain loop's rectangles go to that file ("left top width height" a line), for
-- bench_regions_draw's C++ loop.
local RegionCollector = require "panels.displayList.RegionCollector"
local RegionPainter = require "panels.displayList.RegionPainter"
local RedrawnRegionsPanel = require "panels.displayList.RedrawnRegionsPanel"
local RectF32 = require "vellam.RectF32"
local GraphicUtils = require "util.GraphicUtils"

local paints = 10
local stageWidth, stageHeight = 1920, 1080

-- The pass: node 1 the pass, then per region its node and four objects inside it, with own times that vary.
local function makePass()
  local nodes, children = {}, {}
  local function add(id, parent, name, own, rect)
    nodes[id] = {functionName = name, parentId = parent, ownTime = own, cumulativeTime = own, value = rect}
    children[id] = {}
    if parent then
      table.insert(children[parent], id)
    end
  end
  add(1, nil, ".optimize.rend.pass", 0)
  local id = 1
  for r = 0, 999 do
    local x, y = (r * 37) % (stageWidth - 200), (r * 53) % (stageHeight - 120)
    id = id + 1
    local region = id
    add(region, 1, ".rend.update", 5 + r % 7, {xmin = x, xmax = x + 200, ymin = y, ymax = y + 120})
    for o = 0, 3 do
      id = id + 1
      local ox, oy = x + 10 + o * 45, y + 10 + (o % 2) * 50
      add(id, region, ".rend.update.object.sprite", 1 + (r + o) % 11, {xmin = ox, xmax = ox + 40, ymin = oy,
        ymax = oy + 55})
    end
  end
  for i = id, 1, -1 do
    local node = nodes[i]
    if node.parentId then
      local parent = nodes[node.parentId]
      parent.cumulativeTime = parent.cumulativeTime + node.cumulativeTime
    end
  end
  return {getNode = function(_, n) return nodes[n] end, getChildrenOfNode = function(_, n) return children[n] end},
    id - 1
end

local function typeOf(name)
  return name == ".optimize.rend.pass" and 1 or nil
end

local function percentiles(samples)
  table.sort(samples)
  local function at(p)
    return samples[math.max(1, math.ceil(#samples * p))]
  end
  return at(0.5), at(0.95)
end

local pass, regionNodes = makePass()
local categories = RedrawnRegionsPanel.new().categories
local context, surface = Harness.supplier():CreateOffscreenSurface(960, 540, false)
local area = {left = 0, top = 0, width = 960, height = 540}
local x, y, scale = RedrawnRegionsPanel.displayPosition(area, stageWidth, stageHeight)
local mapping = {x = x, y = y, scale = scale}

local function measure(paint)
  local samples = {}
  for i = 1, paints do
    local start = os.clock()
    paint()
    surface:Flush()
    samples[i] = (os.clock() - start) * 1000
  end
  return percentiles(samples)
end

local function collect(mode)
  return RegionCollector.collect({tree = pass, startId = 1, mode = mode, typeId = 1,
    categoryOf = RedrawnRegionsPanel.categoryOf, typeOf = typeOf})
end

local function panelPaint(mode)
  return function()
    RegionPainter.paint(context, collect(mode), mapping, categories, 1)
  end
end

-- The same rectangles, each filled and stroked on its own.
local rects = {}
for n = 2, regionNodes + 1 do
  rects[#rects + 1] = RegionPainter.mapRect(mapping, pass:getNode(n).value)
end
local rectsPath = os.getenv("REGIONS_RECTS")
if rectsPath then
  local out, problem = io.open(rectsPath, "w")
  assert(out, problem)
  for _, r in ipairs(rects) do
    out:write(string.format("%.17g %.17g %.17g %.17g\n", r.left, r.top, r.width, r.height))
  end
  out:close()
end
local fill, stroke = GraphicUtils.grayToColor(1, 0.5), GraphicUtils.BLACK
local function plainPaint()
  for _, r in ipairs(rects) do
    local rect = RectF32.new(r.left, r.top, r.width, r.height)
    surface:PaintRect(rect, fill)
    surface:DrawOutline(rect, stroke)
  end
end

print(string.format("regions draw: %d region nodes, %d paints of a %dx%d stage at scale %.2f", regionNodes, paints,
  stageWidth, stageHeight, scale))
local baseline = measure(plainPaint)
local _, baseline95 = measure(plainPaint)
print(string.format("  %-28s p50 %8.3f ms  p95 %8.3f ms", "plain fill and stroke loop", baseline, baseline95))
for _, mode in ipairs({"heatmap", "color", "both"}) do
  local p50, p95 = measure(panelPaint(mode))
  print(string.format("  %-28s p50 %8.3f ms  p95 %8.3f ms  (x%.2f of the plain loop)", "panel " .. mode, p50, p95,
    p50 / math.max(baseline, 1e-6)))
  -- The script's own share: the collection without painting.
  local c50, c95 = measure(function() collect(mode) end)
  print(string.format("  %-28s p50 %8.3f ms  p95 %8.3f ms", "  collection alone", c50, c95))
end
surface:Release()
context:Release()
