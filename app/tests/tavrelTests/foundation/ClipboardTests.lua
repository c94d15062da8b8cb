-- Two copied tree rows on the system clipboard, read back by another X client as HTML and as UTF-8 text.
local Check = require "tests.Check"
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "Standalone.lua")
local ClipboardCopyableTable = require "managers.ClipboardCopyableTable"
local ClipboardManager = require "managers.ClipboardManager"
local ColorRGBA = require "vellam.ColorRGBA"
local H = rawget(_G, "Harness") or Driver

local folder = os.getenv("TMPDIR") or "/tmp"

-- Runs xclip for the clipboard's content of the type in the background, so that the program can answer it, and
-- waits for its output.
local function readBack(target)
  local path = folder .. "/foundation-clip-" .. target:gsub("%W", "_")
  os.remove(path)
  os.execute(string.format("(xclip -o -selection clipboard -t %s > '%s.part' 2>&1; mv '%s.part' '%s') &",
    target, path, path, path))
  local deadline = H.now() + 10
  local file = io.open(path, "rb")
  while not file and H.now() < deadline do
    H.pump(0.05)
    file = io.open(path, "rb")
  end
  if not file then
    return nil
  end
  local text = file:read("*a")
  file:close()
  os.remove(path)
  return text
end

-- A copyable table over rows {depth, name, value} with a header.
local function copyTable(rows)
  local copyable = ClipboardCopyableTable:new()
  local red = ColorRGBA.new(1, 0, 0, 1)
  function copyable:getCellTextAndColor(row, column)
    return row[column + 1], red
  end
  copyable:setTreeData({
    GetSelectedRows = function() return rows, #rows end,
    GetNumberOfColumns = function() return 2 end,
    GetDrawSpinnerBeforeColumn = function() return 1 end,
    GetRowDepth = function(_, row) return row[1] end,
  }, {
    GetCountOfColumns = function() return 2 end,
    GetColumnAt = function(_, i) return i end,
    GetColumnName = function(_, i) return ({"Name", "Time & share"})[i] end,
  }, false)
  return copyable
end

return {
  {
    name = "two rows copied as text and HTML reach other programs: header, tab cell, non-ASCII",
    run = function()
      if not os.getenv("DISPLAY") or (os.getenv("QT_QPA_PLATFORM") or "xcb") ~= "xcb" or
          not os.execute("command -v xclip >/dev/null 2>&1") then
        Check.skip("needs an X display and xclip")
      end
      local manager = ClipboardManager:new()
      local data = copyTable({{1, "Main <run>", "12\t40%"}, {2, "Gr\195\182\195\159e \226\156\147", "3"}}):doCopy()
      manager:setData(data)
      manager:copyToClipboard()
      local html = readBack("text/html")
      local text = readBack("UTF8_STRING")
      Check.equal(text, "Main <run>\t12\t40%\n  Gr\195\182\195\159e \226\156\147\t3")
      Check.equal(html, data.html)
      Check.isTrue(html:find("<th><font color=\"#[%x]+\">Time &amp; share</font></th>", 1) ~= nil, "header")
      Check.isTrue(html:find("<td width=\"50%\" align=\"right\"><font color=\"#ff0000\">40%</font></td>", 1, true) ~= nil,
        "tab cell")
      Check.isTrue(html:find("Gr\195\182\195\159e \226\156\147", 1, true) ~= nil, "non-ASCII")
      Check.equal(html:sub(-8), "</table>")
    end,
  },
}
