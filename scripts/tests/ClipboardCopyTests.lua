-- Copying tree rows as text and HTML, and the clipboard's HTML format.
local Check = require "tests.Check"
local ClipboardCopyableTable = require "managers.ClipboardCopyableTable"
local ClipboardManager = require "managers.ClipboardManager"
local ColorRGBA = require "vellam.ColorRGBA"
local Alert = require "qellua.uisupport.Alert"

local red = ColorRGBA.new(1, 0, 0, 1)

-- A theme whose colours are greys by id.
local theme = {Color_MultiColumnTreeRowLine = 0x11, Color_MultiTreeHeaderText = 0x22,
  Color_MultiColumnTreeBackground = 0x33}
function theme.GetColor(id)
  return ColorRGBA.new(id / 255, id / 255, id / 255, 1)
end

-- A table over rows {depth, cells...} with a header of the names given (none when names is nil).
local function copyTable(rows, names, selectionCount)
  local copyable = ClipboardCopyableTable:new()
  function copyable:getCellTextAndColor(row, column)
    return row[column + 1], red
  end
  local tree = {
    GetSelectedRows = function(_, flag)
      Check.equal(flag, true)
      return rows, selectionCount or #rows
    end,
    GetNumberOfColumns = function() return 2 end,
    GetDrawSpinnerBeforeColumn = function() return 1 end,
    GetRowDepth = function(_, row) return row[1] end,
  }
  local header = names and {
    GetCountOfColumns = function() return #names end,
    GetColumnAt = function(_, i) return i + 10 end,
    GetColumnName = function(_, id) return names[id - 10] end,
  }
  copyable:setTreeData(tree, header, false)
  return copyable
end

local function withTheme(f)
  local saved = package.loaded["qellua.qelTheme"]
  package.loaded["qellua.qelTheme"] = theme
  local ok, problem = pcall(f)
  package.loaded["qellua.qelTheme"] = saved
  if not ok then
    error(problem, 0)
  end
end

local nameCell = "<font color=\"#ff0000\">"

return {
  {
    name = "two rows as text and HTML: header, indentation, tab cell, non-ASCII",
    run = function()
      withTheme(function()
        local copyable = copyTable({{1, "Main <run>", "12\t40%"}, {3, "Gr\195\182\195\159e", "3"}}, {"Name", "T & %"})
        Check.isTrue(copyable:isCopyEnabled())
        local data = copyable:doCopy()
        Check.equal(data.text, "Main <run>\t12\t40%\n    Gr\195\182\195\159e\t3")
        Check.equal(data.html, table.concat({
          "<table width=\"100%\" border=\"0\" cellspacing=\"1\" bgcolor=\"#111111\">\n",
          "\t<tr align=\"left\">\n",
          "\t\t\t<th><font color=\"#222222\">Name</font></th>\n",
          "\t\t\t<th><font color=\"#222222\">T &amp; %</font></th>\n",
          "\t</tr>\n",
          "\t<tr bgcolor=\"#333333\">\n",
          "\t\t<td>", nameCell, "Main &lt;run&gt;</font></td>\n",
          "\t\t<td><table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><tr>",
          "<td width=\"50%\" align=\"right\">", nameCell, "12</font></td>",
          "<td width=\"50%\" align=\"right\">", nameCell, "40%</font></td></tr></table></td>\n",
          "\t</tr>\n",
          "\t<tr bgcolor=\"#333333\">\n",
          "\t\t<td>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;", nameCell, "Gr\195\182\195\159e</font></td>\n",
          "\t\t<td>", nameCell, "3</font></td>\n",
          "\t</tr></table>",
        }))
      end)
    end,
  },
  {
    name = "without a header there is no header row; empty and missing cells",
    run = function()
      withTheme(function()
        local data = copyTable({{1, "", nil}}):doCopy()
        Check.equal(data.text, "\t")
        Check.equal(data.html, "<table width=\"100%\" border=\"0\" cellspacing=\"1\" bgcolor=\"#111111\">\n" ..
          "\t<tr bgcolor=\"#333333\">\n\t\t<td></td>\n\t\t<td></td>\n\t</tr></table>")
      end)
    end,
  },
  {
    name = "nothing to copy, and 2001 rows alert instead",
    run = function()
      withTheme(function()
        Alert.reset()
        Check.equal(copyTable({}):doCopy(), nil)
        Check.isTrue(not copyTable({}):isCopyEnabled())
        Check.equal(copyTable({{1, "a", "b"}}, nil, 2001):doCopy(), nil)
        Check.same(Alert.shown, {{type = Alert.TypeOk, icon = Alert.IconCaution, title = "Copy",
          message = "Data is too large to copy. Please select fewer items."}})
        Check.isTrue(copyTable({{1, "a", "b"}}, nil, 2001):doCopy({{1, "x", "y"}}) ~= nil, "rows given are copied")
      end)
    end,
  },
  {
    name = "the clipboard's HTML format counts bytes",
    run = function()
      local html = "<b>\195\182</b>\nx"
      local formatted = ClipboardManager.toClipboardHTMLFormat(html)
      local header = "Version:0.9\r\nStartHTML:00000097\r\nEndHTML:00000147\r\nStartFragment:00000117\r\n" ..
        "EndFragment:00000129\r\n"
      Check.equal(#header, 97)
      Check.equal(formatted, header .. "<!--StartFragment--><b>\195\182</b>\r\nx<!--EndFragment-->")
      Check.equal(string.sub(formatted, 118, 129), "<b>\195\182</b>\r\nx")
      Check.equal(#formatted, 147)
    end,
  },
}
