-- The list box of a frame's rendering passes: one item per pass with the thumbnail of its stage and rectangles, its
-- number and its time; choosing an item makes its pass the navigation state's rendering pass.
local RegionCollector = require "panels.displayList.RegionCollector"
local RegionPainter = require "panels.displayList.RegionPainter"
local FormatUtils = require "util.FormatUtils"
local GraphicUtils = require "util.GraphicUtils"
local UIColors = require "ui.UIColors"

local PassList = {}
PassList.__index = PassList

PassList.itemHeight = 90
-- The two text lines at an item's bottom: their height with the gap above them, and their baselines' distances from
-- the item's bottom.
local textBlock, baselines = 38, {26, 14}

local function localString(key, ...)
  return PeliscaApp.localizer:localString(key, ...)
end

-- panel: the redrawn-regions panel (renderingPasses, stageWidth, stageHeight, mode, categories, collectFrom).
function PassList.new(panel, parent)
  local qc = require "qellua.qelcontrols"
  local self = setmetatable({panel = panel, count = 0}, PassList)
  local list = qc.NewListBox()
  list:UI_SetNodeID("redrawnRegions/renderingPassSelector")
  list:SetRowHeight(PassList.itemHeight)
  list:SetDisplaysDivider(true)
  list:SetDisplayBorder(false)
  list:SetIndicateFocus(false)
  -- The tab's own colour under the items, as the call-tree panels' trees have it.
  local Theme = require "qellua.qelTheme"
  list:SetCustomBackgroundColor(Theme.GetColor(Theme.Color_TabBackground))
  list:SetItemSelectedCallback(function() self:handleItemSelected() end)
  parent:ChildPushBack(list)
  self.listBox = list
  return self
end

function PassList:handleItemSelected()
  local index = (self.listBox:GetSelectedItems() or {})[1]
  local run = PeliscaApp.runManager:currentRun()
  if run and index and index ~= run.navigationState.renderingPass then
    run.navigationState:setRenderingPass(index)
  end
end

-- Items for the panel's passes: cleared when there are none, rebuilt when fewer than before, else extended.
function PassList:update()
  local list, wanted = self.listBox, #self.panel.renderingPasses
  if wanted == 0 or wanted < self.count then
    list:ClearItems()
    self.count = 0
  end
  for index = self.count + 1, wanted do
    list:AppendItem(localString("$$$/tavrel/app/RedrawnRegionsPanel/PassLabel=Pass {1}", index))
    local item = list:GetItem(index)
    item:UI_SetNodeID("redrawnRegions/pass" .. index)
    item:BindQelOperation("uiDraw", function(context)
      self:drawItem(context, item, index)
      return true
    end)
  end
  self.count = wanted
  list:UI_Invalidate()
end

function PassList:select(index)
  if index and index >= 1 and index <= self.count then
    self.listBox:SelectItem(index, true, false)
  end
end

-- A pass's item: its frame, the black stage centred above two centred lines, the pass's rectangles in it.
function PassList:drawItem(context, item, index)
  local surface = context:GetSurface()
  local panel = self.panel
  local pass = panel.renderingPasses[index]
  if not (surface and pass) then
    return
  end
  local RectF32 = require "vellam.RectF32"
  local bounds = item:UI_GetLocalRectF()
  local width, height = bounds.width, bounds.height
  RegionPainter.paintPassItem(context, {left = 0, top = 0, width = width, height = height}, item:IsSelected())
  local stageWidth, stageHeight = panel.stageWidth or 0, panel.stageHeight or 0
  local x, y, scale = panel.displayPosition(PassList.stageArea(width, height), stageWidth, stageHeight)
  if scale > 0 then
    local mapping = {x = x, y = y, scale = scale}
    local stageRect = {xmin = 0, ymin = 0, xmax = stageWidth, ymax = stageHeight}
    local stage = RegionPainter.mapRect(mapping, stageRect)
    surface:PaintRect(RectF32.new(stage.left, stage.top, stage.width, stage.height), GraphicUtils.BLACK)
    RegionPainter.paint(context, panel:collectFrom(pass, 1, stageRect, 1), mapping, panel.categories, 0.5)
  end
  local time = pass:getNode(1)
  local lines = {localString("$$$/tavrel/app/RedrawnRegionsPanel/PassLabel=Pass {1}", index),
    FormatUtils.numberToUnitString(time and time.cumulativeTime or 0, true, "time")}
  for line, text in ipairs(lines) do
    local w = surface:MeasureStringWidth(text) or 0
    surface:DrawString(text, math.floor((width - w) / 2), height - baselines[line], UIColors.GetStaticTextColor(true))
  end
end

-- Where an item of that size draws its stage: above the text lines, clear of them.
function PassList.stageArea(width, height)
  return {left = 8, top = 6, width = width - 16, height = height - 6 - textBlock}
end

function PassList:invalidate()
  self.listBox:UI_Invalidate()
end

return PassList
