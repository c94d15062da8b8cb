-- The columns of the call-tree panels: header texts, cell texts and colours, sort data.
require "util.InheritanceUtils"
local FormatUtils = require "util.FormatUtils"
local MetricValueConfig = require "configuration.MetricValueConfig"
local UIColors = require "ui.UIColors"

local localizer = PeliscaApp.localizer
local TreeColumns = {}

-- The truncated whole percentage of a fraction (the formatting utilities' own once they have it).
local formatPercent = FormatUtils.formatPercent or function(fraction)
  return string.format("%d%%", math.floor(fraction * 100))
end

local Column = extends(nil)

function Column:init(panel)
  self.panel = panel
  self.id = nil
  self.fixedWidth = true
  self.hideable = true
end

function Column:getDisplayName()
  return self.displayName
end

-- The cell's text and colour (nil for an empty cell), then a style and size when the column gives them.
function Column:getCellTextAndColor()
  return nil
end

function Column:getSortData()
  return nil
end

local function timeUnitSuffix()
  return " (" .. FormatUtils.unitToDisplayString(PeliscaApp.preferences:get("timeUnits")) .. ")"
end

local FunctionCol = extends(Column)
TreeColumns.FunctionCol = FunctionCol

function FunctionCol:init(panel)
  Column.init(self, panel)
  self.internalName = "function"
  self.displayName = localizer:localString("$$$/tavrel/app/TreeBase/Function=Function")
  self.fixedWidth = false
  self.hideable = false
end

-- The display string of a node's name and its colour, without the find's colouring.
function FunctionCol:displayStringAndColor(node)
  local name = node.functionName
  local text, color
  if PeliscaApp.preferences:get("showDetailedMetrics") then
    text, color = name, UIColors.other
  else
    text, color = FormatUtils.functionNameToStringAndColor(name, node.isZQFunction)
  end
  if name ~= ".exit" then
    if node.leftTruncated then text = "..." .. text end
    if node.rightTruncated then text = text .. "..." end
    if self.panel.panelId == "sequence" and (node.count or 0) > 1 then
      text = text .. " x " .. tostring(node.count)
    end
  end
  if node.value ~= nil then
    text = MetricValueConfig.appendValue(text, MetricValueConfig.formatMetricValue(name, node.value))
  end
  return text, color
end

local function containsPlain(text, findText)
  return string.find(string.upper(text), string.upper(findText), 1, true) ~= nil
end

function FunctionCol:getCellTextAndColor(node, rowID)
  local panel = self.panel
  local text, color = self:displayStringAndColor(node)
  local findText = PeliscaApp.runManager.findText
  if findText and findText ~= "" and not containsPlain(text, findText) then
    color = UIColors.categoryDisabledText
  end
  if panel:isHighlightedRow(rowID) then
    return text, color, "Bold", 13
  end
  if panel:isSamplerFilterRow(rowID) then
    return text, color, "Bold"
  end
  return text, color
end

function FunctionCol:getSortData(node)
  return (FormatUtils.functionNameToStringAndColor(node.functionName, node.isZQFunction))
end

local CountCol = extends(Column)
TreeColumns.CountCol = CountCol

function CountCol:init(panel, displayName)
  Column.init(self, panel)
  self.internalName = "count"
  self.displayName = displayName
end

function CountCol:getCellTextAndColor(node)
  if (node.count or 0) > 0 then
    return FormatUtils.formatCommas(node.count), UIColors.invocations
  end
  return nil
end

function CountCol:getSortData(node)
  return node.count
end

local TimeStampCol = extends(Column)
TreeColumns.TimeStampCol = TimeStampCol

function TimeStampCol:init(panel, displayName)
  Column.init(self, panel)
  self.internalName = "timestamp"
  self.baseName = displayName
end

function TimeStampCol:getDisplayName()
  return (self.baseName or "") .. timeUnitSuffix()
end

function TimeStampCol:getCellTextAndColor(node)
  if node.timeStamp == nil then
    return nil
  end
  return FormatUtils.numberToUnitString(node.timeStamp, false, "time"), UIColors.invocations
end

local NumericalPercentageCol = extends(Column)
TreeColumns.NumericalPercentageCol = NumericalPercentageCol

function NumericalPercentageCol:init(panel, isTotal, dataName)
  Column.init(self, panel)
  self.isTotal = isTotal
  self.dataName = dataName
end

function NumericalPercentageCol:getSortData(node)
  if not self.dataName then
    return nil
  end
  return node[(self.isTotal and "cumulative" or "own") .. self.dataName]
end

function NumericalPercentageCol:formatNumber(value)
  return FormatUtils.formatCommas(value)
end

function NumericalPercentageCol:displayContribution()
  return false
end

-- Whether the node shows a value in this column: with contributions, totals below the top level and
-- self values at it.
function NumericalPercentageCol:showsNode(node)
  if not self:displayContribution() then
    return true
  end
  if self.isTotal then
    return (node.parentId or 0) > 1
  end
  return node.parentId == 1
end

-- The absolute text and the percentage of the root's cumulative value, or nil for an empty cell.
function NumericalPercentageCol:getCellParts(node)
  local value = self:getSortData(node)
  if (node.count or 0) <= 0 or value == nil or not self:showsNode(node) then
    return nil
  end
  local root = self.panel.callTreeRoot
  local whole = root and root["cumulative" .. self.dataName] or 0
  local fraction = whole > 0 and value / whole or 0
  local left = self.panel.showAbsValue and self:formatNumber(value) or ""
  local right = self.panel.showPercent and formatPercent(fraction) or ""
  return left, right
end

function NumericalPercentageCol:getCellTextAndColor(node)
  local left, right = self:getCellParts(node)
  if not left then
    return nil
  end
  return left .. "\t" .. right, UIColors.time
end

local TimeCol = extends(NumericalPercentageCol)
TreeColumns.TimeCol = TimeCol

function TimeCol:init(panel, isTotal)
  NumericalPercentageCol.init(self, panel, isTotal, "Time")
  self.internalName = isTotal and "totalTime" or "selfTime"
end

function TimeCol:displayContribution()
  return self.panel.panelId == "sampler" and self.panel.inverted
end

function TimeCol:getDisplayName()
  local name
  if not self.isTotal then
    name = localizer:localString("$$$/tavrel/app/TreeBase/SelfTime=Self Time")
  elseif self:displayContribution() then
    name = localizer:localString("$$$/tavrel/app/TreeBase/ContributedTime=Contribution")
  else
    name = localizer:localString("$$$/tavrel/app/TreeBase/TotalTime=Total Time")
  end
  return name .. timeUnitSuffix()
end

function TimeCol:formatNumber(value)
  return FormatUtils.numberToUnitString(value, false, "time")
end

return TreeColumns
