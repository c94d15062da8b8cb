-- The replay image view: the picture the 3D replay made for the selected command, its render target, and the
-- replay's progress while one runs.
require "util.InheritanceUtils"
local qc = require "qellua.qelcontrols"
local RectF32 = require "vellam.RectF32"
local UIColors = require "ui.UIColors"
local LayoutUtils = require "ui.LayoutUtils"
local Support = require "panels.quelt3d.Quelt3dPanelSupport"

local Quelt3dSimulatorPanel = extends(nil)

local progressBarWidth = 300
local progressBarHeight = 20
local headerHeight = 22
-- The header band and the line under it.
local headerSpace = headerHeight + 1
local minimumContent = 50
local progressDelay = 0.5
local shrinkKey = "Quelt3dSimulator.shrinkToFit"
local wireframeKey = "Quelt3dSimulator.drawWireframe"

local text = Support.text

local faceNames = {
  [0] = "$$$/tavrel/app/Quelt3dCommandListPanel/PositiveX=positive X",
  "$$$/tavrel/app/Quelt3dCommandListPanel/NegativeX=negative X",
  "$$$/tavrel/app/Quelt3dCommandListPanel/PositiveY=positive Y",
  "$$$/tavrel/app/Quelt3dCommandListPanel/NegativeY=negative Y",
  "$$$/tavrel/app/Quelt3dCommandListPanel/PositiveZ=positive Z",
  "$$$/tavrel/app/Quelt3dCommandListPanel/NegativeZ=negative Z",
}

-- The text naming a render target (-1 the screen, 0 the back buffer, else a texture) and a cube face (0 to 5).
function Quelt3dSimulatorPanel.renderTargetText(target, surface)
  if target == -1 then
    return text("$$$/tavrel/app/Quelt3dCommandListPanel/Screen=Screen")
  elseif target == 0 then
    return text("$$$/tavrel/app/Quelt3dCommandListPanel/Backbuffer=Back Buffer")
  end
  local face = surface and faceNames[surface]
  if face then
    return text("$$$/tavrel/app/Quelt3dCommandListPanel/CubeTexture=Texture {1} ({2})", target, text(face))
  end
  return text("$$$/tavrel/app/Quelt3dCommandListPanel/Texture=Texture {1}", target)
end

function Quelt3dSimulatorPanel:init(tabPanel, rootNode)
  self.tabPanel = tabPanel
  self.tabID = tabPanel and tabPanel:GetID()
  self.rootNode = rootNode
  self.connected = false
  self.showProgressBar = false
  self.rectFR = RectF32.new(0, 0, 0, 0)
  rootNode:UI_SetClipToSelfEnabled(true)
  rootNode:BindQelOperation("uiDraw", function(context) self:drawBackground(context) end)
  self.screenDisplay = qc.NewSubView()
  self.screenDisplay:UI_SetNodeID("quelt3Dsimulator/screenDisplay")
  self.screenDisplay:BindQelOperation("uiDraw", function(context) self:draw(context) end)
  self.screenScrollView = qc.NewScrollView(qc.ScrollBarFlag_Scroll_X + qc.ScrollBarFlag_Scroll_Y, self.screenDisplay)
  self.screenScrollView:UI_SetNodeID("quelt3Dsimulator/screenScrollView")
  rootNode:ChildPushBack(self.screenScrollView)
  self.renderTargetLabel = qc.NewStaticText()
  self.renderTargetLabel:SetLabelText(text("$$$/tavrel/app/Quelt3dSimulatorPanel/RenderTarget=Render Target:"))
  self.renderTargetLabel:SetCustomTextColor(UIColors.sessionInfoLabel)
  self.renderTargetLabel:UI_SetNodeID("quelt3Dsimulator/renderTargetLabel")
  self.renderTargetLabel:UI_Show(false)
  rootNode:ChildPushBack(self.renderTargetLabel)
  self.renderTargetText = qc.NewStaticText()
  self.renderTargetText:SetLabelText("-")
  self.renderTargetText:UI_SetNodeID("quelt3Dsimulator/renderTargetText")
  self.renderTargetText:UI_Show(false)
  rootNode:ChildPushBack(self.renderTargetText)
  self.progressBar = qc.NewProgressBar()
  self.progressBar:UI_SetNodeID("quelt3Dsimulator/progressBar")
  self.progressBar:SetValueUnknown()
  self.progressBar:UI_Show(false)
  rootNode:ChildPushBack(self.progressBar)
  if tabPanel then
    self.progressTimer = tabPanel:installTimer(0.03, function() self:checkProgress() end)
  end
end

function Quelt3dSimulatorPanel:connect()
  if self.connected then
    return
  end
  self.connected = true
  local listeners = PeliscaApp.runManager.listeners
  self.modelListener = listeners:add("quelt3dReplay", function() self:handleModelChanged() end)
  self.runListener = listeners:add("currentRun", function() self:handleCurrentRunChanged() end)
  self.preferencesListener = PeliscaApp.preferences.listeners:add("changed", function(name, category)
    self:handlePropertyChanged(name, category)
  end)
  self:handleCurrentRunChanged()
  self:handlePropertyChanged()
end

function Quelt3dSimulatorPanel:disconnect()
  if not self.connected then
    return
  end
  self.connected = false
  local listeners = PeliscaApp.runManager.listeners
  listeners:remove(self.modelListener)
  listeners:remove(self.runListener)
  PeliscaApp.preferences.listeners:remove(self.preferencesListener)
  self:cancelDelayedProgressBar()
  self.image = nil
end

function Quelt3dSimulatorPanel:getReplayModel()
  return Support.currentReplayModel()
end

function Quelt3dSimulatorPanel:isShrinkToFit()
  return PeliscaApp.preferences:get(shrinkKey) ~= false
end

-- The image's size, or nil without an image.
function Quelt3dSimulatorPanel:imageSize()
  local proxy = self.image and self.image.image
  if proxy then
    return proxy:GetWidth(), proxy:GetHeight()
  end
end

function Quelt3dSimulatorPanel:getContentRect()
  local width, height = self:imageSize()
  return RectF32.new(0, 0, width or 0, height or 0)
end

function Quelt3dSimulatorPanel:drawBackground(context)
  local surface = context:GetSurface()
  if not surface then
    return
  end
  local bounds = self.rootNode:UI_GetLocalRectF()
  local width, height = bounds.width, bounds.height
  if self.image then
    surface:PaintRect(RectF32.new(0, 0, width, headerHeight), UIColors.barSelected)
    surface:PaintRect(RectF32.new(0, headerHeight, width, 1), UIColors.barBevelQuiteDark)
    surface:PaintRect(RectF32.new(0, headerSpace, width, math.max(0, height - headerSpace)), UIColors.emptyBackground)
  else
    surface:PaintRect(RectF32.new(0, 0, width, height), UIColors.emptyBackground)
  end
end

function Quelt3dSimulatorPanel:draw(context)
  local surface = context:GetSurface()
  local proxy = self.image and self.image.image
  if surface and proxy then
    surface:DrawImage2(proxy, self.screenScrollView:GetContentRectF())
  end
end

local function widthOf(control)
  local size = control:UI_GetRecommendedSize()
  return size and size.x or 0
end

function Quelt3dSimulatorPanel:handleResize(rect)
  if rect then
    self.rectFR = RectF32.new(0, 0, rect.width, rect.height)
  end
  local bounds = self.rectFR
  local hasImage = self.image ~= nil
  self.renderTargetLabel:UI_Show(hasImage)
  self.renderTargetText:UI_Show(hasImage)
  local labelWidth = widthOf(self.renderTargetLabel)
  self.renderTargetLabel:UI_SetLocalRectF(RectF32.new(4, 4, labelWidth, 14))
  self.renderTargetText:UI_SetLocalRectF(RectF32.new(4 + labelWidth + 3, 4, widthOf(self.renderTargetText), 14))
  self:updateScrollViewSize()
  local header = hasImage and headerSpace or 0
  local barWidth = math.max(math.min(progressBarWidth, bounds.width - 16), 0)
  self.progressBar:UI_SetLocalRectF(RectF32.new(math.floor(bounds.width / 2 - barWidth / 2),
    math.floor((bounds.height - header) / 2 - progressBarHeight / 2), barWidth, progressBarHeight))
end

-- Places the scroll view for the image: centred below the header, shrunk to fit or scrollable at full size.
function Quelt3dSimulatorPanel:updateScrollViewSize()
  local bounds = self.rectFR
  local available = bounds
  local imageWidth, imageHeight = self:imageSize()
  if self.image then
    available = RectF32.new(bounds.left, bounds.top + headerSpace, bounds.width,
      math.max(0, bounds.height - headerSpace))
  end
  local contentWidth = math.max(minimumContent, imageWidth or 0)
  local contentHeight = math.max(minimumContent, imageHeight or 0)
  local view = self.screenScrollView
  if self:isShrinkToFit() then
    local rect = LayoutUtils.smartCenter(available, RectF32.new(0, 0, contentWidth, contentHeight), true)
    view:UI_SetLocalRectF(rect)
    view:SetContentRectF(RectF32.new(0, 0, rect.width, rect.height))
    self.screenDisplay:UI_Invalidate()
  else
    local rect = LayoutUtils.smartCenter(available, RectF32.new(0, 0, contentWidth, contentHeight), false)
    local wide, tall = contentWidth > rect.width, contentHeight > rect.height
    if wide or tall then
      local bar = view:GetScrollBarSize()
      rect = LayoutUtils.smartCenter(available, RectF32.new(0, 0, contentWidth + (tall and bar or 0),
        contentHeight + (wide and bar or 0)), false)
    end
    view:UI_SetLocalRectF(rect)
    view:SetContentRectF(RectF32.new(0, 0, imageWidth or contentWidth, imageHeight or contentHeight))
  end
  view:Update()
end

-- Whether the render target text changed.
function Quelt3dSimulatorPanel:updateRenderTarget(replayModel)
  local value
  if replayModel and replayModel.renderTarget then
    value = Quelt3dSimulatorPanel.renderTargetText(replayModel.renderTarget, replayModel.renderTargetSurface)
  elseif replayModel and replayModel:getStatus() == replayModel.Status.waiting then
    return false
  else
    value = "-"
  end
  if value == self.renderTargetText:GetLabelText() then
    return false
  end
  self.renderTargetText:SetLabelText(value)
  return true
end

function Quelt3dSimulatorPanel:handleModelChanged()
  self.screenDisplay:UI_Invalidate()
  self.rootNode:UI_Invalidate()
  local model = self:getReplayModel()
  local before = self.image
  if model then
    local image = model:getImage()
    if image then
      self.image = image
    elseif model:getStatus() ~= model.Status.waiting then
      self.image = nil
    end
  else
    self.image = nil
  end
  local textChanged = self:updateRenderTarget(model)
  if model and model:getStatus() == model.Status.waiting then
    self:delayedShowProgressBar()
  else
    self:hideProgressBar()
  end
  if textChanged or self.image ~= before then
    self:handleResize()
  end
end

function Quelt3dSimulatorPanel:cancelDelayedProgressBar()
  if self.timerId and self.tabPanel then
    self.tabPanel:removeTimer(self.timerId)
  end
  self.timerId = nil
end

function Quelt3dSimulatorPanel:hideProgressBar()
  self:cancelDelayedProgressBar()
  self.showProgressBar = false
  self.progressBar:UI_Show(false)
end

-- Shows the bar once the replay has taken half a second; shorter replays never show it.
function Quelt3dSimulatorPanel:delayedShowProgressBar()
  self:cancelDelayedProgressBar()
  self.showProgressBar = true
  if not self.tabPanel then
    return
  end
  self.timerId = self.tabPanel:installTimer(progressDelay, function()
    self:cancelDelayedProgressBar()
    local model = self:getReplayModel()
    if self.showProgressBar and model and model:getStatus() == model.Status.waiting then
      self.progressBar:UI_Show(true)
      self:checkProgress()
    end
  end)
end

function Quelt3dSimulatorPanel:checkProgress()
  if not (self.connected and self.progressBar:UI_IsShown()) then
    return
  end
  local model = self:getReplayModel()
  if model then
    self.progressBar:SetProgress(math.floor(model:getProgress() * 1000), 1000)
  end
end

function Quelt3dSimulatorPanel:handleCurrentRunChanged()
  self.image = nil
  self:handleModelChanged()
end

function Quelt3dSimulatorPanel:handlePropertyChanged(property, category)
  if property == nil or property == shrinkKey then
    self:updateScrollViewSize()
  end
  if property == nil or property == wireframeKey then
    local model = self:getReplayModel()
    if model then
      model:setWireFrameMode(PeliscaApp.preferences:get(wireframeKey) == true)
    end
  end
end

return Quelt3dSimulatorPanel
