-- The scriptable multi-column tree driven as a user drives it: clicks, triangles, selection, context menus, the
-- header's titles and dividers, painting of cells; and random trees checked against a small model of rows.
local Check = require "tests.Check"
local qc = require "qellua.qelcontrols"
local Keyboard = require "qelui.Keyboard"
local RectF32 = require "vellam.RectF32"
require "vellam.PointF32"
require "vellam.ColorRGBA"
require "qelui.MouseEvent"

local kRowHeight = 18

-- Appends the rows of the nested list (an id, or {id, children...}); every row open.
local function fill(tree, items, parent)
  for _, item in ipairs(items) do
    if type(item) == "table" then
      fill(tree, {select(2, unpack(item))}, tree:CreateAndAppendRow(parent, false, item[1]))
    else
      tree:CreateAndAppendRow(parent, false, item)
    end
  end
end

local function ids(rows)
  local names = {}
  for i, row in ipairs(rows) do names[i] = row:GetID() end
  return table.concat(names, " ")
end

-- A window with a 300 x 200 tree at (10, 30) under its header row (columns "Name" and "Size", 100 wide); by default
-- rows a 0-18, b 18-36, b1, b2, c.
local function scene(rows)
  local root = Driver.newWindow(400, 300)
  local tree = qc.NewMultiColumnTree()
  root:ChildPushBack(tree)
  tree:UI_SetLocalRectF(RectF32.new(10, 30, 300, 200))
  local header = qc.NewMultiColumnTreeHeaderRow(tree)
  root:ChildPushBack(header)
  header:UI_SetLocalRectF(RectF32.new(10, 10, 300, 20))
  header:AppendColumn("Name")
  header:AppendColumn("Size")
  fill(tree, rows or {"a", {"b", "b1", "b2"}, "c"})
  Driver.pump()
  return root, tree, header
end

local function recorder()
  local log = {}
  return log, function(entry) log[#log + 1] = entry end
end

local tests = {}

tests[#tests + 1] = {
  name = "clicks on rows tell the row, the tree's point, the modifiers and the column",
  run = function()
    local _, tree = scene()
    local log, add = recorder()
    for _, operation in ipairs({"mctRowSingleClickDown", "mctRowSingleClickUp", "mctRowDoubleClick"}) do
      tree:BindQelOperation(tree[operation], function(row, point, modifiers, column)
        add(table.concat({operation, row:GetID(), point.x, point.y, modifiers, column}, " "))
      end)
    end
    Driver.click(tree, 150, 27, Keyboard.modkey_SHIFT)
    Check.same(log, {"mctRowSingleClickDown b 150 27 1 2", "mctRowSingleClickUp b 150 27 1 2"})
    for i = #log, 1, -1 do log[i] = nil end
    Driver.dclick(tree, 40, 80)
    Check.same(log, {"mctRowSingleClickDown c 40 80 0 1", "mctRowSingleClickUp c 40 80 0 1",
      "mctRowDoubleClick c 40 80 0 1"}, "the second press is the double click")
  end,
}

tests[#tests + 1] = {
  name = "a triangle click tells the disclosure, then the open state; opening by script only the open state",
  run = function()
    local _, tree = scene()
    local log, add = recorder()
    tree:BindQelOperation(tree.mctRowDisclosureChanged, function(row, open) add("disclosure " .. row:GetID() .. " " .. tostring(open)) end)
    tree:BindQelOperation(tree.mctRowOpenStateChanged, function(row, open) add("open " .. row:GetID() .. " " .. tostring(open)) end)
    Driver.click(tree, 8, 27)
    Check.same(log, {"disclosure b false", "open b false"})
    Check.equal(ids(tree:GetOpenedRows()), "a c", "b was closed")
    tree:OpenRow(tree:GetRowById("b"))
    Check.same(log, {"disclosure b false", "open b false", "open b true"})
  end,
}

tests[#tests + 1] = {
  name = "the selection function gets the selected rows, and an empty table once cleared",
  run = function()
    local _, tree = scene()
    local told = {}
    tree:BindQelOperation(tree.mctSelectionChanged, function(rows) told[#told + 1] = ids(rows) end)
    Driver.click(tree, 50, 9)
    Driver.click(tree, 50, 150)
    Check.same(told, {"a", ""})
    local rows, count = tree:GetSelectedRows()
    Check.same({#rows, count}, {0, 0})
  end,
}

tests[#tests + 1] = {
  name = "a selection function that removes every row ends the selection cleanly",
  run = function()
    local _, tree = scene()
    local kept
    tree:BindQelOperation(tree.mctSelectionChanged, function(rows)
      kept = kept or rows
      tree:RemoveAllRows(true)
    end)
    Driver.click(tree, 50, 27)
    Driver.pump()
    Check.equal(tree:CountRows(true), 0)
    Check.equal(ids(kept), "b")
    Check.equal(kept[1]:CountChildRows(), 2, "the removed row keeps its children")
    Driver.click(tree, 50, 27)
  end,
}

tests[#tests + 1] = {
  name = "a right click asks the context-menu function with the row, the point, the tree and the column",
  cases = {
    {name = "handled", answer = true},
    {name = "not handled", answer = nil},
    {name = "raising", answer = "raise"},
  },
  run = function(case)
    local _, tree = scene()
    local asked
    tree:BindQelOperation("mctRowContextMenu", function(row, point, node, column)
      asked = {row:GetID(), point.x, point.y, node:UI_GetLocalRectF().width, column}
      if case.answer == "raise" then error("menu failed") end
      return case.answer
    end)
    Driver.click(tree, 150, 80, 0, "right")
    Check.same(asked, {"c", 150, 80, 300, 2})
    Check.equal(ids(tree:GetSelectedRows()), "c", "the row is selected first")
    Driver.click(tree, 150, 150, 0, "right")
    Check.equal(asked[1], "c", "no function call off the rows")
  end,
}

tests[#tests + 1] = {
  name = "dragging a header divider resizes the column and tells the script",
  run = function()
    local _, tree, header = scene()
    local told
    tree:BindQelOperation(tree.mctColumnResized, function(column, width) told = {column, width} end)
    Driver.press(header, 100, 10)
    Driver.move(header, 115, 10)
    Driver.move(header, 130, 10)
    Driver.release(header, 130, 10)
    Check.same(told, {1, 130})
    Check.equal(tree:GetColumnWidth(1), 130)
  end,
}

tests[#tests + 1] = {
  name = "title clicks sort with the script's comparator in both directions",
  run = function()
    local _, tree, header = scene({"b", {"c", "z", "x"}, "a"})
    local columns = {}
    tree:BindQelOperation(tree.mctRowSortingFunction, function(a, b, column)
      columns[column] = true
      return a:GetID() < b:GetID()
    end)
    Driver.click(header, 50, 10)
    Check.isTrue(header:IsSortDirectionAscending())
    Check.equal(ids(tree:GetOpenedRows()), "a b c x z")
    Driver.click(header, 50, 10)
    Check.equal(header:IsSortDirectionAscending(), false)
    Check.equal(ids(tree:GetOpenedRows()), "c z x b a")
    Check.same(columns, {[header:GetColumnAt(1)] = true})
  end,
}

tests[#tests + 1] = {
  name = "a drag of selected rows asks the script, whose true means it dragged them",
  run = function()
    local _, tree = scene()
    tree:SetAllowRowDragging(true)
    tree:SetRowsDraggedDataType("treerows")
    local events = {}
    tree:BindQelOperation(tree.mctSelectedRowsBeingDragged, function(event)
      events[#events + 1] = event
      return true
    end)
    Driver.click(tree, 50, 9)
    Driver.press(tree, 50, 9)
    Driver.move(tree, 60, 20)
    Driver.release(tree, 60, 20)
    Check.equal(#events, 1)
    Check.same({events[1].position.x, events[1].position.y}, {60, 20})
  end,
}

tests[#tests + 1] = {
  name = "cells are drawn only in view, through a context that dies with the call, and cannot change the rows",
  run = function()
    local rows = {}
    for i = 1, 40 do rows[i] = string.format("r%02d", i) end
    local root, tree = scene(rows)
    tree:ScrollRowIntoView(tree:GetRowById("r20"), true)
    local drawn, problems, kept = {}, {}, nil
    tree:BindQelOperation(tree.mctDrawCell, function(context, row, column, rect)
      kept = context
      drawn[#drawn + 1] = row:GetID() .. ":" .. column
      local ok, problem = pcall(function()
        tree:DrawCellString(context, rect, row:GetID(), {red = 0, green = 0, blue = 0, alpha = 1}, nil, nil, 42)
        Check.isTrue(tree:MeasureStringWidth(context, "text") > 0, "measured")
        tree:RemoveAllRows(false)
      end)
      if not ok then problems[#problems + 1] = tostring(problem) end
    end)
    Check.isTrue(Driver.grab(os.tmpname() .. ".png", root), "drawn")
    Check.same(problems, {})
    Check.equal(tree:CountRows(false), 40, "no row went")
    local expected = {}
    for _, row in ipairs(tree:GetVisibleRows()) do
      expected[#expected + 1] = row:GetID() .. ":1"
      expected[#expected + 1] = row:GetID() .. ":2"
    end
    Check.isTrue(#expected < 30, "only a screen of rows")
    table.sort(drawn)
    table.sort(expected)
    Check.same(drawn, expected)
    Check.equal(select("#", kept:GetSurface()), 0, "the context is dead")
  end,
}

-- Random trees: the model lists each row's id, numeric id, open flag and children, and gives the displayed rows.
local function randomTree(tree, seed)
  math.randomseed(seed)
  local model = {children = {}}
  local all = {}
  for i = 1, 80 do
    local parent = #all > 0 and math.random() < 0.7 and all[math.random(#all)] or model
    local node = {id = "r" .. (i % 23), numeric = i % 17, open = math.random() < 0.6, children = {},
      depth = (parent.depth or 0) + 1}
    node.row = tree:CreateAndAppendRow(parent.row, false, node.id, node.open)
    node.row:SetNumericID(node.numeric)
    parent.children[#parent.children + 1] = node
    all[#all + 1] = node
  end
  return model, all
end

local function preorder(model, visit)
  local function walk(nodes)
    for _, node in ipairs(nodes) do
      if visit(node) then return node end
      local found = walk(node.children)
      if found then return found end
    end
  end
  return walk(model.children)
end

local function displayed(model)
  local list = {}
  local function walk(nodes)
    for _, node in ipairs(nodes) do
      list[#list + 1] = node
      if node.open then walk(node.children) end
    end
  end
  walk(model.children)
  return list
end

-- Ids repeat every 23 rows and numeric ids every 17: the pair names one row.
local function same(row, node)
  if row == nil or node == nil then return row == node end
  return row:GetID() == node.id and row:GetNumericID() == node.numeric
end

tests[#tests + 1] = {
  name = "random trees agree with the model",
  cases = {{seed = 1}, {seed = 2}, {seed = 3}},
  run = function(case)
    local _, tree = scene({})
    local model, all = randomTree(tree, case.seed)
    for round = 1, 6 do
      for i = 0, 22 do
        local id = "r" .. i
        local node = preorder(model, function(n) return n.id == id end)
        local row = tree:GetRowById(id)
        Check.isTrue(same(row, node), "by id " .. id)
        if node then
          Check.equal(tree:GetRowDepth(row), node.depth, "depth of " .. id)
          Check.equal(row:CountChildRows(), #node.children, "first match of " .. id)
        end
      end
      for numeric = 0, 16 do
        local node = preorder(model, function(n) return n.numeric == numeric end)
        local row = tree:GetRowByNumericId(numeric)
        Check.isTrue(same(row, node), "by numeric id " .. numeric)
      end
      local shown = displayed(model)
      local names, opened = {}, {}
      for i, node in ipairs(shown) do
        names[i] = node.id
        if node.open then opened[#opened + 1] = node.id end
      end
      Check.equal(ids(tree:GetOpenedRows()), table.concat(opened, " "), "opened rows")
      Check.equal(tree:GetNumOpenedRows(), #opened)
      -- Scrolled to a row: the visible rows, the cells at points and the cells' rectangles follow.
      local target = math.random(#shown)
      tree:ScrollRowIntoView(shown[target].row, true)
      local height = 200
      local scroll = math.max(0, math.min((target - 1) * kRowHeight, #shown * kRowHeight - height))
      local visible = {}
      for i, node in ipairs(shown) do
        local top = (i - 1) * kRowHeight
        if top < scroll + height and top + kRowHeight > scroll then
          visible[#visible + 1] = node.id
          local rect = tree:GetCellRect(node.row, 2)
          Check.same({rect.left, rect.top, rect.width}, {100, top, 100}, "cell of " .. i)
          local y = top - scroll + kRowHeight / 2
          if y >= 0 and y < height then
            local row, column = tree:FindCellAtPoint({x = 150, y = y})
            Check.isTrue(same(row, node) and column == 2, "cell at the point of " .. i)
          end
        end
      end
      Check.equal(ids(tree:GetVisibleRows()), table.concat(visible, " "), "visible rows")
      -- Open or close a few rows, by script.
      for _ = 1, 5 do
        local node = all[math.random(#all)]
        node.open = not node.open
        if node.open then tree:OpenRow(node.row) else tree:CloseRow(node.row) end
      end
    end
  end,
}

return tests
