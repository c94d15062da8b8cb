-- Dragging tree rows with the mouse: the copy handed to the clipboard manager and its image of labels, cut to a
-- window's height and to the largest surface the toolkit makes; too many rows only alert.
local Check = require "tests.Check"
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "Standalone.lua")
local ClipboardCopyableTable = require "managers.ClipboardCopyableTable"
local TreeRowsDragImage = require "managers.TreeRowsDragImage"
local Workspace = require "qellua.qelWorkspace"
local RectF32 = require "vellam.RectF32"
local qc = require "qellua.qelcontrols"
require "vellam.ColorRGBA"
require "qelui.MouseEvent"
local H = rawget(_G, "Harness") or Driver

-- A 300 x 200 tree at 10, 10 of rows "r1".."rN" (18 high) in a window, its first column the width given, every
-- row selected, copied and dragged by a table whose cells are "name" and "size"; the clipboard manager records.
local function scene(count, width)
  local root = H.newWindow(400, 300)
  local tree = qc.NewMultiColumnTree()
  root:ChildPushBack(tree)
  tree:UI_SetLocalRectF(RectF32.new(10, 10, 300, 200))
  tree:SetNumberOfColumns(2)
  tree:SetColumnWidth(1, width or 120)
  tree:SetSupportMultipleSelections(true)
  tree:SetAllowRowDragging(true)
  tree:SetRowsDraggedDataType("treerows")
  for i = 1, count do
    tree:CreateAndAppendRow(nil, false, "r" .. i)
  end
  tree:SelectAllRows()
  H.pump()
  local copyable = ClipboardCopyableTable:new()
  function copyable:getCellTextAndColor(row, column)
    return column == 1 and row:GetID() or "size", {red = 1, green = 1, blue = 1, alpha = 1}
  end
  copyable:setTreeData(tree, nil, true)
  local manager = {drags = {}}
  function manager:setData(data) self.data = data end
  function manager:doDragAndDrop(image, offset)
    self.drags[#self.drags + 1] = {width = image and image:GetWidth(), height = image and image:GetHeight(),
      offset = offset and {offset.x, offset.y}}
  end
  return root, tree, manager, copyable
end

-- Drags from the tree's point 50, 9 to 60, 20 with the manager as the application's clipboard manager.
local function drag(tree, manager)
  local saved = PeliscaApp.clipboardManager
  PeliscaApp.clipboardManager = manager
  local ok, message = pcall(function()
    H.press(tree, 50, 9)
    H.move(tree, 60, 20)
    H.release(tree, 60, 20)
  end)
  PeliscaApp.clipboardManager = saved
  if not ok then
    error(message, 0)
  end
end

-- The main window's height when the suite loads: the rows' count; the drag measures it again when it starts.
local windowHeight = Workspace.GetMainTLWBounds().height

return {
  {
    name = "the image holds the rows' first cells; its offset puts the mouse where the drag began",
    cases = {
      {name = "two rows", count = 2, width = 120, height = 36},
      {name = "rows taller than the main window", count = math.ceil(windowHeight / 18) + 20, width = 120,
       windowHigh = true},
      {name = "a column wider than any surface", count = 2, width = 20000, height = 36,
       imageWidth = TreeRowsDragImage.maxSide},
    },
    run = function(case)
      local root, tree, manager = scene(case.count, case.width)
      drag(tree, manager)
      root:UI_Show(false)
      Check.equal(#manager.drags, 1)
      local made = manager.drags[1]
      local height = case.windowHigh and Workspace.GetMainTLWBounds().height or case.height
      Check.same({made.width, made.height}, {case.imageWidth or case.width, height})
      Check.same(made.offset, {-60, -20})
      Check.equal(select(2, manager.data.text:gsub("\n", "")), case.count - 1, "a line per row")
      Check.equal(manager.data.text:sub(1, 8), "r1\tsize\n")
    end,
  },
  {
    name = "more rows than may be copied or dragged only alert",
    run = function()
      local root, tree, manager, copyable = scene(ClipboardCopyableTable.maxCopyRows + 1)
      local alerts = {}
      H.respond(function(d)
        if d.kind == "alert" then
          alerts[#alerts + 1] = d.title .. ": " .. d.message
        end
      end)
      local ok, message = pcall(function()
        drag(tree, manager)
        Check.equal(copyable:doCopy(), nil, "copied")
      end)
      H.respond(nil)
      root:UI_Show(false)
      Check.isTrue(ok, message)
      Check.same(alerts, {"Copy: Data is too large to copy. Please select fewer items.",
        "Copy: Data is too large to copy. Please select fewer items."})
      Check.equal(#manager.drags, 0)
      Check.equal(manager.data, nil)
    end,
  },
}
