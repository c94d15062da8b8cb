-- The redrawn rectangles of a rendering pass: heat levels and outlines per category, collected over the pass tree;
-- and the activities under a point of the stage, innermost first. Rectangles are in stage units.
local RegionCollector = {}

RegionCollector.minHeatMapAlpha, RegionCollector.maxHeatParentAlpha, RegionCollector.maxHeatMapAlpha = 20, 150, 220

-- Rectangles reach paths within this bound, NaN dropped.
local limit = 2 ^ 24

local function finite(v)
  return type(v) == "number" and v == v and v > -limit and v < limit
end

local function rectOf(value)
  if type(value) ~= "table" then
    return nil
  end
  local r = {xmin = value.xmin, xmax = value.xmax, ymin = value.ymin, ymax = value.ymax}
  if not (finite(r.xmin) and finite(r.xmax) and finite(r.ymin) and finite(r.ymax)) then
    return nil
  end
  if r.xmin == r.xmax or r.ymin == r.ymax then
    return nil
  end
  r.xmin, r.xmax = math.min(r.xmin, r.xmax), math.max(r.xmin, r.xmax)
  r.ymin, r.ymax = math.min(r.ymin, r.ymax), math.max(r.ymin, r.ymax)
  return r
end
RegionCollector.rectOf = rectOf

local function intersect(a, b)
  local r = {xmin = math.max(a.xmin, b.xmin), xmax = math.min(a.xmax, b.xmax), ymin = math.max(a.ymin, b.ymin),
    ymax = math.min(a.ymax, b.ymax)}
  if r.xmin >= r.xmax or r.ymin >= r.ymax then
    return nil
  end
  return r
end

-- The rectangle clamped to the bounds, with the sides that were cut; nil when nothing is left.
local function clamp(rect, bounds)
  local r = intersect(rect, bounds)
  if not r then
    return nil
  end
  return r, {left = rect.xmin < bounds.xmin, right = rect.xmax > bounds.xmax, top = rect.ymin < bounds.ymin,
    bottom = rect.ymax > bounds.ymax}
end

-- Whether the category is drawn for the type (categories of no type belong to every type).
function RegionCollector.belongs(category, typeId)
  return category.typeId == nil or category.typeId == typeId
end

-- options: tree (getNode, getChildrenOfNode), startId, mode ("heatmap", "color" or "both"), typeId (the active
-- type), categoryOf(name), typeOf(name) (the drawing type whose node the name is), restrict (bounds that clamp, for
-- thumbnails). Returns {heat = {[category] = {[level] = {rect...}}}, outlines = {[category] = {{rect, open}...}}}.
function RegionCollector.collect(options)
  local tree, mode, typeId = options.tree, options.mode, options.typeId
  local result = {heat = {}, outlines = {}}
  local start = tree:getNode(options.startId)
  local total = start and math.max(0, start.cumulativeTime or 0) or 0
  local heatOn, outlinesOn = mode ~= "color" and total > 0, mode ~= "heatmap"
  local function visit(id, clip)
    local node = tree:getNode(id)
    if not node then
      return 0, 0
    end
    local name = node.functionName
    local category = options.categoryOf(name)
    local nodeType = options.typeOf(name)
    if not category and nodeType and nodeType ~= typeId then
      return 0, 0
    end
    local own = math.max(0, node.ownTime or 0)
    local raster = name == ".rend.paintbits" and own or 0
    local nodeTime = name == ".rend.paintbits" and 0 or own
    local rect, open
    if category and RegionCollector.belongs(category, typeId) then
      rect = rectOf(node.value)
      if rect and options.restrict then
        rect, open = clamp(rect, options.restrict)
      end
    end
    local childClip = clip
    if rect and category.heatParent and mode ~= "color" then
      childClip = rect
    end
    for _, child in ipairs(tree:getChildrenOfNode(id) or {}) do
      local passed, childRaster = visit(child, childClip)
      nodeTime = nodeTime + passed
      if not category or category.containsRasterization then
        nodeTime = nodeTime + childRaster
      else
        raster = raster + childRaster
      end
    end
    if rect and heatOn then
      local heatRect = clip and intersect(rect, clip) or (not clip and rect) or nil
      if not heatRect then
        rect = nil
      else
        local time = category.heatParent and (node.cumulativeTime or 0) or nodeTime
        if time > 0 then
          local level = math.floor(time / total * 1000)
          local levels = result.heat[category] or {}
          result.heat[category] = levels
          levels[level] = levels[level] or {}
          table.insert(levels[level], heatRect)
        end
      end
    end
    if rect and outlinesOn and category.visible then
      result.outlines[category] = result.outlines[category] or {}
      table.insert(result.outlines[category], {rect = rect, open = open})
    end
    if rect then
      return 0, 0
    end
    return nodeTime, raster
  end
  if start then
    visit(options.startId, nil)
  end
  return result
end

-- The alpha (0 to 1) of each heat level per category: (20 + ratio x level) / 256, at most 1.
function RegionCollector.heatAlphas(heat)
  local highest, highestParent = 0, 0
  for category, levels in pairs(heat) do
    for level in pairs(levels) do
      if category.heatParent then
        highestParent = math.max(highestParent, level)
      else
        highest = math.max(highest, level)
      end
    end
  end
  local low = RegionCollector.minHeatMapAlpha
  local function ratio(top, levelMax)
    return levelMax > 0 and (top - low) / levelMax or 0
  end
  local plainRatio = ratio(RegionCollector.maxHeatMapAlpha, highest)
  local parentRatio = highest > 0 and ratio(RegionCollector.maxHeatParentAlpha, highestParent)
    or ratio(RegionCollector.maxHeatMapAlpha, highestParent)
  local alphas = {}
  for category, levels in pairs(heat) do
    local r = category.heatParent and parentRatio or plainRatio
    alphas[category] = {}
    for level in pairs(levels) do
      alphas[category][level] = math.min(1, (low + r * level) / 256)
    end
  end
  return alphas
end

-- The nodes from startId down whose category is shown and whose rectangle strictly holds the point, children before
-- their parent and later children first; with fence, a heat-parent node not holding the point hides its subtree.
local function search(options, x, y, fence)
  local tree, found = options.tree, {}
  local function holds(rect)
    return rect and rect.xmin < x and x < rect.xmax and rect.ymin < y and y < rect.ymax
  end
  local function visit(id)
    local node = tree:getNode(id)
    if not node then
      return
    end
    local category = options.categoryOf(node.functionName)
    local rect = category and rectOf(node.value)
    if fence and category and category.heatParent and not holds(rect) then
      return
    end
    local children = tree:getChildrenOfNode(id) or {}
    for i = #children, 1, -1 do
      visit(children[i])
    end
    if category and options.isShown(category) and holds(rect) then
      found[#found + 1] = id
    end
  end
  visit(options.startId)
  return found
end

function RegionCollector.candidates(options, x, y)
  local found = search(options, x, y, true)
  if #found == 0 then
    found = search(options, x, y, false)
  end
  return found
end

return RegionCollector
