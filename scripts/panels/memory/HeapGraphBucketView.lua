-- The heap graph's class list: one row per class with its objects' count and total size; choosing a row tells the
-- panel the class.
local UIColors = require "ui.UIColors"

local HeapGraphBucketView = {}
HeapGraphBucketView.__index = HeapGraphBucketView

-- The name of objects whose class is not known, in both views.
HeapGraphBucketView.internalObjectName = "<Internal object>"

local columns = {"Class", "Total size", "Count"}

-- Room kept right of the columns for the tree's scroll bar.
HeapGraphBucketView.scrollBarRoom = 18

-- A tree and its header in the theme's colours, as the call-tree panels show theirs.
function HeapGraphBucketView.applyTheme(tree, header)
  local Theme = require "qellua.qelTheme"
  tree:SetCustomBackgroundColor(Theme.GetColor(Theme.Color_MultiColumnTreeBackground))
  local line = Theme.GetColor(Theme.Color_MultiColumnTreeRowLine)
  tree:SetGridLineColors(line, line)
  header:SetThemedSections(Theme.Color_ControlFill or 2, Theme.Color_MultiColumnTreeRowLine)
end
local fields = {"name", "size", "count"}

-- Buckets by class name of the objects at either end of an edge, each object counted once: name -> {name, count,
-- size}, and the names in the order first met.
function HeapGraphBucketView.buckets(edges, idToName, idToSize)
  local buckets, order, seen = {}, {}, {}
  local function add(id)
    if seen[id] then
      return
    end
    seen[id] = true
    local name = idToName[id] or HeapGraphBucketView.internalObjectName
    local bucket = buckets[name]
    if not bucket then
      bucket = {name = name, count = 0, size = 0}
      buckets[name] = bucket
      order[#order + 1] = name
    end
    bucket.count = bucket.count + 1
    bucket.size = bucket.size + (idToSize[id] or 0)
  end
  for _, edge in ipairs(edges) do
    add(edge[1])
    add(edge[2])
  end
  return buckets, order
end

-- A view in parentNode; onChoose(className) runs when a row is selected.
function HeapGraphBucketView.new(parentNode, onChoose)
  local qc = require "qellua.qelcontrols"
  local view = setmetatable({buckets = {}, onChoose = onChoose}, HeapGraphBucketView)
  view.tree = qc.NewMultiColumnTree()
  view.tree:UI_SetNodeID("heapGraph/classes")
  parentNode:ChildPushBack(view.tree)
  view.header = qc.NewMultiColumnTreeHeaderRow(view.tree)
  parentNode:ChildPushBack(view.header)
  for _, title in ipairs(columns) do
    view.header:AppendColumn(title)
  end
  view.header:ShowSortIndicator(true)
  view.header:SetSortColumn(view.header:GetColumnAt(3))
  view.header:SetSortDirection(false)
  local tree = view.tree
  HeapGraphBucketView.applyTheme(tree, view.header)
  tree:BindQelOperation(tree.mctDrawCell, function(context, row, column, rect) view:drawCell(context, row, column, rect) end)
  tree:BindQelOperation(tree.mctSelectionChanged, function(rows)
    local row = rows and rows[1]
    if row then
      view.onChoose(row:GetID())
    end
  end)
  tree:SetRowSortingFunction(function(a, b) return view:sortsBefore(a, b) end)
  return view
end

function HeapGraphBucketView:field(columnId)
  local index = self.header:GetIndexOfColumn(columnId)
  return index and fields[index]
end

function HeapGraphBucketView:sortsBefore(a, b)
  local field = self:field(self.header:GetSortColumn()) or "count"
  if not self.header:IsSortDirectionAscending() then
    a, b = b, a
  end
  local left, right = self.buckets[a:GetID()], self.buckets[b:GetID()]
  return left ~= nil and right ~= nil and left[field] < right[field]
end

function HeapGraphBucketView:drawCell(context, row, columnId, rect)
  local bucket = self.buckets[row:GetID()]
  local field = self:field(columnId)
  if not (bucket and field) then
    return
  end
  local colour = UIColors.readable(UIColors.memoryHeap)
  if field == "name" then
    self.tree:DrawCellString(context, rect, bucket.name, colour)
  else
    self.tree:DrawCellString(context, rect, tostring(bucket[field]), colour, 12, nil, nil, nil, 2)
  end
end

function HeapGraphBucketView:modelChanged(edges, idToName, idToSize)
  local order
  self.buckets, order = HeapGraphBucketView.buckets(edges, idToName, idToSize)
  local tree = self.tree
  tree:RemoveAllRows(false)
  for _, name in ipairs(order) do
    tree:CreateAndAppendRow(nil, false, name)
  end
  tree:SortTree()
  local first = tree:GetTopLevelRows()[1]
  if first then
    tree:ScrollRowIntoView(first, true)
  end
end

function HeapGraphBucketView:setRect(RectF32, left, top, width, height)
  self.header:UI_SetLocalRectF(RectF32.new(left, top, width, 20))
  self.tree:UI_SetLocalRectF(RectF32.new(left, top + 20, width, math.max(0, height - 20)))
  self.tree:SetColumnWidth(self.header:GetColumnAt(1), math.max(100, width - 200 - HeapGraphBucketView.scrollBarRoom))
  self.tree:SetColumnWidth(self.header:GetColumnAt(2), 100)
  self.tree:SetColumnWidth(self.header:GetColumnAt(3), 100)
end

return HeapGraphBucketView
