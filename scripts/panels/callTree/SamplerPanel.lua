-- The script sampler's call tree of the selected frames, top-down or bottom-up with contributions, narrowed by the
-- activity chosen in another panel, with a face telling whether the selection holds enough trustworthy samples.
require "util.InheritanceUtils"
local SampleTreePanel = require "panels.callTree.SampleTreePanel"
local TreeColumns = require "panels.callTree.TreeColumns"
local CallTreePanels = require "panels.callTree.CallTreePanels"
local SamplerHealth = require "panels.callTree.SamplerHealth"
local FormatUtils = require "util.FormatUtils"
local UIColors = require "ui.UIColors"

local SamplerPanel = extends(SampleTreePanel)

SamplerPanel.tabType = "Sampler"

local popupWidth = 360

local function localString(key, ...)
  return PeliscaApp.localizer:localString(key, ...)
end

function SamplerPanel:init()
  SampleTreePanel.init(self, "sampler")
  self.functionCol = TreeColumns.FunctionCol:new(self)
  self:makeTimeColumns()
  self.allColumns = {self.functionCol, self.ownTimeCol, self.totalTimeCol}
  self.invertedFromPreference = true
  self.showHealthIndicator = true
  self.totalTimeString = "$$$/tavrel/app/SamplerPanel/SampleTime=Sampled Time"
  self.hovered = false
end

function SamplerPanel:getTabType()
  return SamplerPanel.tabType
end

-- Whether the run's sampler can have recorded anything: a script-3 or browser run whose sampler was neither
-- unavailable nor disabled.
local function hasSamples(run)
  local data = run and run.runData
  return data ~= nil and (data.zq3 == true or run.documentType == "webkit")
    and not data.samplerUnavailable and not data.samplerDisabled
end

function SamplerPanel:getTree(runId, first, last)
  local run = PeliscaApp.runManager:findRun(runId)
  if not hasSamples(run) then
    return nil
  end
  local filter = run.navigationState.samplerFilter
  local inverted = self.inverted and true or false
  return self:filteredTree(run, first, last, {inverted = inverted, filter = filter or false}, function()
    return TelemetryRun.querySamplesForFrame(runId, first, last, filter, inverted, true)
  end)
end

function SamplerPanel:extendPanelState(state, samplerStats)
  state.samplerStats = samplerStats
end

local function units(value)
  return FormatUtils.numberToUnitString(value, true, "time", 0)
end

function SamplerPanel:calculateHeaderTimeText(root)
  root = root or {}
  return {
    {localString(self.totalTimeString) .. ":  " .. localString("$$$/tavrel/app/SamplerPanel/Ombrel3=Ombrel 3") .. "  "},
    {units(root.ownTime or 0), true},
    {"  " .. localString("$$$/tavrel/app/SamplerPanel/Total=Total") .. "  "},
    {units(root.cumulativeTime or 0), true},
  }
end

function SamplerPanel:getHealthStatus()
  local run = PeliscaApp.runManager:currentRun()
  return SamplerHealth.status(self.callTreeRoot, run and run.runData)
end

-- Toolbar -----------------------------------------------------------------------------------------

function SamplerPanel:buildToolbar(toolbar, tabPanel)
  local qc = require "qellua.qelcontrols"
  self.orientationPopup = toolbar:addPopup({"$$$/tavrel/app/SamplerPanel/TopDown=Top-Down",
    "$$$/tavrel/app/SamplerPanel/BottomUp=Bottom-Up"}, "sampler/orientation", function(index)
      self:setInverted(index == 2)
    end)
  self:addExpandAllButton(toolbar)
  self.healthLabel = qc.NewStaticText()
  self.healthLabel:UI_SetNodeID("sampler/healthIndicatorLabel")
  self.healthLabelText = localString("$$$/tavrel/app/SamplerPanel/HealthLabel=Data Quality")
  self.healthLabel:SetLabelText(self.healthLabelText)
  self.healthLabel:SetCustomTextColor(UIColors.sessionInfoLabel)
  self.healthIndicator = qc.NewSubView()
  self.healthIndicator:UI_SetNodeID("sampler/healthIndicator")
  self.healthIndicator:BindQelOperation("uiDraw", function(context) self:drawHealthIndicator(context) end)
  self.healthIndicator:BindQelOperation("uiMouseEvent", function(event)
    return self:handleHealthIndicatorMouseEvent(event)
  end)
  -- Pre-events come in the parent's coordinates: a move away from the face ends the hover.
  self.healthIndicator:BindQelOperation("uiPreMouseEvent", function(_, event)
    local rect = self.healthIndicator:UI_GetLocalRectF()
    local p = event.position
    if self.hovered and not (p.x >= rect.left and p.x < rect.left + rect.width and p.y >= rect.top
      and p.y < rect.top + rect.height) then
      self:setHovered(false)
    end
    return false
  end)
  self.healthDescriptor = qc.NewSubView()
  self.healthDescriptor:UI_SetNodeID("sampler/healthDescriptor")
  self.healthDescriptor:BindQelOperation("uiDraw", function(context) self:drawHealthDescriptor(context) end)
  for _, control in ipairs({self.healthLabel, self.healthIndicator, self.healthDescriptor}) do
    control:UI_Show(false)
    tabPanel:ChildPushBack(control)
  end
end

function SamplerPanel:refreshToolbar()
  self.toolbar:setPopupIndex(self.orientationPopup, self.inverted and 2 or 1)
  self.toolbar:setButtonValue(self.expandButton, self.openAll)
  if self.healthIndicator then
    self.healthIndicator:UI_Invalidate()
  end
end

SamplerPanel.setInvertedComboText = SamplerPanel.refreshToolbar

function SamplerPanel:healthLabelWidth()
  local size = self.healthLabel:UI_GetRecommendedSize()
  return math.ceil(size and size.x or 60) + 4
end

function SamplerPanel:layoutRightEnd()
  return self:healthLabelWidth() + 8 + SamplerHealth.size + 4
end

-- The face and its label at the right end; the description under the face while the mouse is over it.
function SamplerPanel:layoutRight(right, top)
  local RectF32 = require "vellam.RectF32"
  local status = self:getHealthStatus()
  local labelWidth = self:healthLabelWidth()
  self.healthLabel:UI_SetLocalRectF(RectF32.new(right + 4, top + 2, labelWidth, 20))
  self.healthLabel:UI_Show(status ~= nil)
  local size = SamplerHealth.size
  local faceLeft = right + 4 + labelWidth + 4
  self.healthIndicator:UI_SetLocalRectF(RectF32.new(faceLeft, top + 4, size, size))
  self.healthIndicator:UI_Show(status ~= nil)
  local showPopup = status ~= nil and self.hovered
  self.healthDescriptor:UI_Show(showPopup)
  if showPopup then
    local width = math.min(popupWidth, faceLeft + size)
    local height = self:descriptorHeight(width)
    self.healthDescriptor:UI_SetLocalRectF(RectF32.new(faceLeft + size + 11 - width, top + size + 4, width, height))
  end
end

-- Messages ------------------------------------------------------------------------------------------

local lineHeight = 16
local textInset = 10

function SamplerPanel:descriptorLines(width)
  local _, messages = self:getHealthStatus()
  local lines = {}
  for i, message in ipairs(messages) do
    if i > 1 then
      lines[#lines + 1] = ""
    end
    for _, line in ipairs((FormatUtils.splitStringIntoLines(message, nil, width - 2 * textInset))) do
      lines[#lines + 1] = line
    end
  end
  return lines
end

function SamplerPanel:descriptorHeight(width)
  return self.popupTop + 2 * textInset + #self:descriptorLines(width) * lineHeight
end

function SamplerPanel:drawHealthIndicator(context)
  local rect = self.healthIndicator:UI_GetLocalRectF()
  SamplerHealth.draw(context, rect.width, rect.height, (self:getHealthStatus()), self.hovered)
end

function SamplerPanel:drawHealthDescriptor(context)
  local surface = context:GetSurface()
  if not surface then
    return
  end
  local GraphicUtils = require "util.GraphicUtils"
  local RectF32 = require "vellam.RectF32"
  local rect = self.healthDescriptor:UI_GetLocalRectF()
  local w, top = rect.width, self.popupTop
  local path = GraphicUtils.GetRoundRectPath(context, RectF32.new(0, top, w, rect.height - top), 6)
  surface:FillPath(path, UIColors.displayListPopupFill, 1)
  path:Release()
  local pointer = require("qellua.vellam.qelPathInterface").newPath(context)
  pointer:MoveTo(w - 22, top)
  pointer:LineTo(w - 11 - 4, 1)
  pointer:LineTo(w - 8, top)
  pointer:ClosePath()
  surface:FillPath(pointer, UIColors.displayListPopupFill, 1)
  pointer:Release()
  for i, line in ipairs(self:descriptorLines(w)) do
    surface:DrawString(line, textInset, top + textInset + i * lineHeight - 4, UIColors.displayListPopupTextColor)
  end
end

-- A change of whether the mouse is over the face redoes the layout, which shows or hides the description.
function SamplerPanel:handleHealthIndicatorMouseEvent(event)
  local rect = self.healthIndicator:UI_GetLocalRectF()
  local over = SamplerHealth.isOver(event.position.x, event.position.y, rect.width, rect.height)
  self:setHovered(over)
  return false
end

function SamplerPanel:setHovered(over)
  if over ~= self.hovered then
    self.hovered = over
    self.healthIndicator:UI_Invalidate()
    self:layout()
  end
end

CallTreePanels.register(SamplerPanel, "$$$/tavrel/app/SamplerPanel/PanelName=Ombrel")

return SamplerPanel
