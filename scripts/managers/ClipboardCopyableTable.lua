-- The copy behaviour of the tree panels: the selected rows as tab-separated text and as an HTML table.
require "util.InheritanceUtils"
local FormatUtils = require "util.FormatUtils"
local DragImage = require "managers.TreeRowsDragImage"
local PointF32 = require "vellam.PointF32"

local ClipboardCopyableTable = extends(nil)

-- More selected rows than this are neither copied nor dragged.
ClipboardCopyableTable.maxCopyRows = 2000

function ClipboardCopyableTable:init()
  self.copyTree = nil
  self.copyTreeHeader = nil
end

-- The text and colour of a cell; subclasses give them.
function ClipboardCopyableTable:getCellTextAndColor(rowNode, columnIndex)
  return nil, nil
end

function ClipboardCopyableTable:setTreeData(treeDisplay, headerDisplay, doDragAndDrop)
  self.copyTree = treeDisplay
  self.copyTreeHeader = headerDisplay
  if doDragAndDrop then
    treeDisplay:BindQelOperation("mctSelectedRowsBeingDragged", function(event)
      return self:dragSelectedRows(event)
    end)
  end
end

function ClipboardCopyableTable:isCopyEnabled()
  return self:getSelectionCount() > 0
end

function ClipboardCopyableTable:getSelectedRows()
  return (self.copyTree:GetSelectedRows(true))
end

function ClipboardCopyableTable:getSelectionCount()
  local _, count = self.copyTree:GetSelectedRows(true)
  return count or 0
end

function ClipboardCopyableTable:getColumnCount()
  if self.copyTreeHeader then
    return self.copyTreeHeader:GetCountOfColumns()
  end
  return self.copyTree:GetNumberOfColumns()
end

function ClipboardCopyableTable:getColumnName(columnIndex)
  local header = self.copyTreeHeader
  return header and header:GetColumnName(header:GetColumnAt(columnIndex))
end

function ClipboardCopyableTable:getSpinnerColumnIndex()
  return self.copyTree:GetDrawSpinnerBeforeColumn()
end

function ClipboardCopyableTable:getRowDepth(rowNode)
  return self.copyTree:GetRowDepth(rowNode)
end

-- The caution shown instead of copying or dragging too many rows.
function ClipboardCopyableTable.alertTooManyRows()
  local Alert = require "qellua.uisupport.Alert"
  local localizer = PeliscaApp.localizer
  Alert.ShowCaution(localizer:localString("$$$/tavrel/app/copy/TooMuchDataTitle=Copy"),
    localizer:localString("$$$/tavrel/app/copy/TooMuchDataMessage=Data is too large to copy. Please select fewer items."))
end

local function fontElement(text, color)
  return "<font color=\"" .. color .. "\">" .. text .. "</font>"
end

-- The HTML of one cell's (XML-encoded) text in its colour: two right-aligned halves around its
-- first tab. A cell without a colour is its text alone.
function ClipboardCopyableTable:valueToHTML(itemText, color)
  if itemText == "" then
    return ""
  elseif not color then
    return itemText
  end
  local htmlColor = FormatUtils.colorToHTMLColor(color)
  local tab = string.find(itemText, "\t", 1, true)
  if not tab then
    return fontElement(itemText, htmlColor)
  end
  local function half(text)
    return "<td width=\"50%\" align=\"right\">" .. fontElement(text, htmlColor) .. "</td>"
  end
  return "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><tr>" ..
    half(string.sub(itemText, 1, tab - 1)) .. half(string.sub(itemText, tab + 1)) .. "</tr></table>"
end

local function themeColor(Theme, id)
  return FormatUtils.colorToHTMLColor(Theme.GetColor(Theme[id]))
end

-- {text, html} of the rows given, else of the selected rows; nil when there are none or too many.
function ClipboardCopyableTable:doCopy(selectedRows)
  if not selectedRows then
    if self:getSelectionCount() > ClipboardCopyableTable.maxCopyRows then
      ClipboardCopyableTable.alertTooManyRows()
      return nil
    end
    selectedRows = self:getSelectedRows()
  end
  if not selectedRows or #selectedRows == 0 then
    return nil
  end
  local Theme = require "qellua.qelTheme"
  local encode = General.encodeXMLCharacters
  local columns = self:getColumnCount()
  local spinnerColumn = self:getSpinnerColumnIndex()
  local html = {"<table width=\"100%\" border=\"0\" cellspacing=\"1\" bgcolor=\"",
    themeColor(Theme, "Color_MultiColumnTreeRowLine"), "\">\n"}
  local text = {}
  if columns > 0 and self.copyTreeHeader then
    local headerColor = themeColor(Theme, "Color_MultiTreeHeaderText")
    html[#html + 1] = "\t<tr align=\"left\">\n"
    for column = 1, columns do
      html[#html + 1] = "\t\t\t<th>" .. fontElement(encode(self:getColumnName(column) or ""), headerColor) .. "</th>\n"
    end
    html[#html + 1] = "\t</tr>\n"
  end
  local rowColor = themeColor(Theme, "Color_MultiColumnTreeBackground")
  for i, row in ipairs(selectedRows) do
    html[#html + 1] = "\t<tr bgcolor=\"" .. rowColor .. "\">\n"
    for column = 1, columns do
      html[#html + 1] = "\t\t<td>"
      if column > 1 then
        text[#text + 1] = "\t"
      end
      local cellText, cellColor = self:getCellTextAndColor(row, column)
      cellText = cellText or ""
      if column == spinnerColumn then
        local steps = math.max((self:getRowDepth(row) or 1) - 1, 0)
        text[#text + 1] = string.rep("  ", steps)
        html[#html + 1] = string.rep("&nbsp;&nbsp;&nbsp;&nbsp;", steps)
      end
      text[#text + 1] = cellText
      html[#html + 1] = self:valueToHTML(encode(cellText), cellColor) .. "</td>\n"
    end
    html[#html + 1] = "\t</tr>"
    if i < #selectedRows then
      html[#html + 1] = "\n"
      text[#text + 1] = "\n"
    end
  end
  html[#html + 1] = "</table>"
  return {text = table.concat(text), html = table.concat(html)}
end

-- Drags the selected rows' copy with an image of their tree-column cells: true when done or nothing to drag.
function ClipboardCopyableTable:dragSelectedRows(event)
  local count = self:getSelectionCount()
  if count == 0 then
    return true
  elseif count > ClipboardCopyableTable.maxCopyRows then
    ClipboardCopyableTable.alertTooManyRows()
    return nil
  end
  local rows = self:getSelectedRows()
  local clipboardManager = PeliscaApp.clipboardManager
  clipboardManager:setData(self:doCopy(rows))
  local image = DragImage.draw(self.copyTree, rows, self:getSpinnerColumnIndex(), function(row)
    return self:getCellTextAndColor(row, self:getSpinnerColumnIndex())
  end)
  if not image then
    clipboardManager:doDragAndDrop(nil)
    return true
  end
  local position = event.position
  clipboardManager:doDragAndDrop(image.image, PointF32.new(-position.x - image.offset.x,
    -position.y - image.offset.y + image.clipTop))
  image.release()
  return true
end

return ClipboardCopyableTable
