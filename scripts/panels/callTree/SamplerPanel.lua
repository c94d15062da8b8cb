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
  self.healthLabelString = "$$$/tavrel/app/SamplerPanel/HealthLabel=Data Quality"
  self.totalTimeString = "$$$/tavrel/app/SamplerPanel/SampleTime=Sampled Time"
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

function SamplerPanel:updateInfoSheet()
  return self:updateProblemsSheet("$$$/tavrel/app/SamplerPanel/ToUseThisPanel=To use this panel:",
    "getProblems_sampler")
end

-- Toolbar -----------------------------------------------------------------------------------------

function SamplerPanel:buildToolbar()
  self.orientationPopup = self:addToolbarPopup({"$$$/tavrel/app/SamplerPanel/TopDown=Top-Down",
    "$$$/tavrel/app/SamplerPanel/BottomUp=Bottom-Up"}, "orientation", function(index)
      self:setInverted(index == 2)
    end, function() return self.inverted and 2 or 1 end)
end

SamplerPanel.setInvertedComboText = SamplerPanel.refreshToolbar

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

function SamplerPanel:healthDescriptorHeight(width)
  return self.popupTop + 2 * textInset + #self:descriptorLines(width) * lineHeight
end

function SamplerPanel:drawHealthIndicator(context, rect)
  rect = rect or self.healthIndicator:UI_GetLocalRectF()
  SamplerHealth.draw(context, rect.width, rect.height, (self:getHealthStatus()), self.healthHovered)
end

function SamplerPanel:drawHealthDescriptor(context, rect)
  local surface = context:GetSurface()
  if not surface then
    return
  end
  local GraphicUtils = require "util.GraphicUtils"
  local RectF32 = require "vellam.RectF32"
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

-- The mouse is over the face within its circle.
function SamplerPanel:isOverHealthIndicator(point, rect)
  return SamplerHealth.isOver(point.x, point.y, rect.width, rect.height)
end

CallTreePanels.register(SamplerPanel, "$$$/tavrel/app/SamplerPanel/PanelName=Ombrel")

return SamplerPanel
