-- The heap graph's paths view: the objects of the chosen class, each with the objects that refer to it below it,
-- back to the roots, one level made ahead of what is opened.
local GraphUtils = require "util.GraphUtils"
local UIColors = require "ui.UIColors"
local HeapGraphBucketView = require "panels.memory.HeapGraphBucketView"

local HeapGraphPathsToObjectView = {}
HeapGraphPathsToObjectView.__index = HeapGraphPathsToObjectView

-- The object graph of the edges ({from, to, field}): one node per object, {edges, isRoot, data = {address, name,
-- size}}; returns the root nodes in the order first met.
function HeapGraphPathsToObjectView.buildGraph(edges, idToName, idToSize)
  local nodes, order = {}, {}
  local function node(id)
    local found = nodes[id]
    if not found then
      found = {edges = {}, isRoot = true, data = {address = id, name = idToName[id], size = idToSize[id] or 0}}
      nodes[id] = found
      order[#order + 1] = found
    end
    return found
  end
  for _, edge in ipairs(edges) do
    local from, to = node(edge[1]), node(edge[2])
    from.edges[#from.edges + 1] = {data = edge[3], to = to}
    to.isRoot = false
  end
  local roots = {}
  for _, candidate in ipairs(order) do
    if candidate.isRoot then
      roots[#roots + 1] = candidate
    end
  end
  return roots
end

local function className(data)
  return data.name or HeapGraphBucketView.internalObjectName
end

function HeapGraphPathsToObjectView.displayName(data)
  return className(data) .. " " .. tostring(data.address)
end

-- The text of a row reached through an edge: its field in brackets ("?" without one) and the object's name.
function HeapGraphPathsToObjectView.rowText(edge)
  return "[" .. (edge.data or "?") .. "] " .. HeapGraphPathsToObjectView.displayName(edge.to.data)
end

-- The nodes of the class in the part of the graph that leads to them, with their back edges.
function HeapGraphPathsToObjectView.targets(roots, wanted)
  local function isWanted(data)
    return className(data) == wanted
  end
  local kept = GraphUtils.subgraphWithNode(roots, isWanted)
  GraphUtils.addBackPointers(kept)
  return GraphUtils.find(kept, isWanted)
end

function HeapGraphPathsToObjectView.new(parentNode)
  local qc = require "qellua.qelcontrols"
  local view = setmetatable({roots = {}, rows = {}}, HeapGraphPathsToObjectView)
  view.tree = qc.NewMultiColumnTree()
  view.tree:UI_SetNodeID("heapGraph/paths")
  parentNode:ChildPushBack(view.tree)
  view.header = qc.NewMultiColumnTreeHeaderRow(view.tree)
  parentNode:ChildPushBack(view.header)
  view.header:AppendColumn("Object")
  view.header:AppendColumn("Size")
  view.header:ShowSortIndicator(true)
  view.header:SetSortColumn(view.header:GetColumnAt(2))
  view.header:SetSortDirection(false)
  local tree = view.tree
  HeapGraphBucketView.applyTheme(tree, view.header)
  tree:BindQelOperation(tree.mctDrawCell, function(context, row, column, rect) view:drawCell(context, row, column, rect) end)
  tree:BindQelOperation(tree.mctRowOpenStateChanged, function(row, open) view:rowOpenedOrClosed(row, open) end)
  tree:SetRowSortingFunction(function(a, b) return view:sortsBefore(a, b) end)
  return view
end

function HeapGraphPathsToObjectView:modelChanged(edges, idToName, idToSize)
  self.roots = HeapGraphPathsToObjectView.buildGraph(edges, idToName, idToSize)
  self:clear()
end

function HeapGraphPathsToObjectView:clear()
  self.tree:RemoveAllRows(false)
  self.rows, self.nextId = {}, 0
end

-- A row for the edge under parent (nil for the top level), closed; its id maps to the edge.
function HeapGraphPathsToObjectView:addRow(parent, edge)
  self.nextId = self.nextId + 1
  local id = tostring(self.nextId)
  self.rows[id] = edge
  return self.tree:CreateAndAppendRow(parent, false, id, false)
end

function HeapGraphPathsToObjectView:addReferrers(row)
  local edge = self.rows[row:GetID()]
  for _, back in ipairs(edge and edge.to.backEdges or {}) do
    self:addRow(row, back)
  end
end

function HeapGraphPathsToObjectView:showPathsToClass(wanted)
  self:clear()
  for _, target in ipairs(HeapGraphPathsToObjectView.targets(self.roots, wanted)) do
    self:addReferrers(self:addRow(nil, {to = target, top = true}))
  end
  self.tree:SortTree()
end

-- Opening a row makes its children's children, so that they show their triangles; closing removes them.
function HeapGraphPathsToObjectView:rowOpenedOrClosed(row, opened)
  for _, child in ipairs(row:GetChildRowsInDisplayedOrder() or {}) do
    if opened then
      self:addReferrers(child)
    else
      for _, grandchild in ipairs(child:GetChildRowsInDisplayedOrder() or {}) do
        self.rows[grandchild:GetID()] = nil
        self.tree:RemoveRow(grandchild, false)
      end
    end
  end
end

function HeapGraphPathsToObjectView:textOf(edge)
  if edge.top then
    return HeapGraphPathsToObjectView.displayName(edge.to.data)
  end
  return HeapGraphPathsToObjectView.rowText(edge)
end

function HeapGraphPathsToObjectView:sortsBefore(a, b)
  if not self.header:IsSortDirectionAscending() then
    a, b = b, a
  end
  local left, right = self.rows[a:GetID()], self.rows[b:GetID()]
  if not (left and right) then
    return false
  end
  if self.header:GetIndexOfColumn(self.header:GetSortColumn()) == 1 then
    return HeapGraphPathsToObjectView.displayName(left.to.data) < HeapGraphPathsToObjectView.displayName(right.to.data)
  end
  return left.to.data.size < right.to.data.size
end

function HeapGraphPathsToObjectView:drawCell(context, row, columnId, rect)
  local edge = self.rows[row:GetID()]
  if not edge then
    return
  end
  local colour = UIColors.readable(UIColors.memoryHeap)
  if self.header:GetIndexOfColumn(columnId) == 1 then
    self.tree:DrawCellString(context, rect, self:textOf(edge), colour)
  else
    self.tree:DrawCellString(context, rect, tostring(edge.to.data.size), colour, 12, nil, nil, nil, 2)
  end
end

function HeapGraphPathsToObjectView:setRect(RectF32, left, top, width, height)
  self.header:UI_SetLocalRectF(RectF32.new(left, top, width, 20))
  self.tree:UI_SetLocalRectF(RectF32.new(left, top + 20, width, math.max(0, height - 20)))
  self.tree:SetColumnWidth(self.header:GetColumnAt(1), math.max(100, width - 100 - HeapGraphBucketView.scrollBarRoom))
  self.tree:SetColumnWidth(self.header:GetColumnAt(2), 100)
end

return HeapGraphPathsToObjectView
