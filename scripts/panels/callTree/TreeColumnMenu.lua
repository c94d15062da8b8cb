-- The columns a user shows and hides: the header's menu of the hideable columns, inserting a shown column after its
-- nearest visible predecessor, and the function column's remainder kept as columns come and go.
local TreeBase = require "panels.callTree.TreeBase"

local NOTSET = require("configuration.OptimizePreferences").NOTSET

local function isSet(remainder)
  return remainder ~= nil and remainder ~= NOTSET
end

-- The header position after the nearest visible column before this one in allColumns (1 when none).
function TreeBase:insertionIndexOf(column)
  local index = 1
  for _, candidate in ipairs(self.allColumns) do
    if candidate == column then
      break
    end
    if candidate.id then
      index = self.headerDisplay:GetIndexOfColumn(candidate.id) + 1
    end
  end
  return index
end

function TreeBase:insertColumn(column)
  if column.id then
    return
  end
  self:showColumn(column, self:insertionIndexOf(column))
  local remainder = self:getPref("function.remainder")
  if not self.settingUp and column.fixedWidth and isSet(remainder) then
    self:setPref("function.remainder", remainder + self:columnWidthPref(column) + 1)
  end
end

function TreeBase:removeColumn(column)
  if not column.id then
    return
  end
  if self.headerDisplay:GetSortColumn() == column.id then
    self:saveSortColumn()
  end
  self.headerDisplay:RemoveColumn(column.id)
  self.columnsById[column.id] = nil
  column.id = nil
  local remainder = self:getPref("function.remainder")
  if column.fixedWidth and isSet(remainder) and remainder ~= 0.001 then
    self:setPref("function.remainder", remainder - self:columnWidthPref(column) - 1)
  end
end

-- Shows and hides columns to match their visibility preferences; true when one changed.
function TreeBase:syncColumnVisibility()
  if not self.headerDisplay then
    return false
  end
  local changed = false
  for _, column in ipairs(self.allColumns) do
    if column.hideable then
      local visible = self:getPref(column.internalName) and true or false
      if visible ~= (column.id ~= nil) then
        changed = true
        if visible then
          self:insertColumn(column)
        else
          self:removeColumn(column)
        end
      end
    end
  end
  return changed
end

-- The menu's entries: {display name, checked, column} per hideable column.
function TreeBase:columnMenuEntries()
  local entries = {}
  for _, column in ipairs(self.allColumns) do
    if column.hideable then
      entries[#entries + 1] = {column:getDisplayName(), column.id ~= nil, column}
    end
  end
  return entries
end

-- Flips the column's visibility preference; the preference listener shows or hides it.
function TreeBase:toggleColumn(column)
  self:setPref(column.internalName, not self:getPref(column.internalName))
end

function TreeBase:showColumnMenu(point)
  local OSMenu = require "qellua.OSMenu"
  local menu = OSMenu.CreateOSMenu()
  local entries = self:columnMenuEntries()
  for i, entry in ipairs(entries) do
    menu:AppendItem(entry[1], i)
    if entry[2] then
      menu:SetItemIDChecked(i, true)
    end
  end
  local chosen = OSMenu.UI_DoContextMenu(menu, self.headerDisplay, point)
  local entry = chosen and entries[chosen]
  if entry then
    self:toggleColumn(entry[3])
  end
end

return TreeBase
