-- The Quelt3D Rendering tab: the replay image view above the command list of one frame, the scale and wireframe
-- toggles, the compressed texture choice of Android runs, and a sheet saying why nothing can be shown.
require "util.InheritanceUtils"
local ClipboardCopyableTable = require "managers.ClipboardCopyableTable"
local Quelt3dSimulatorPanel = require "panels.quelt3d.Quelt3dSimulatorPanel"
local Quelt3dCommandListPanel = require "panels.quelt3d.Quelt3dCommandListPanel"
local PanelInfoSheet = require "panels.components.PanelInfoSheet"
local UIColors = require "ui.UIColors"
local LayoutUtils = require "ui.LayoutUtils"
local WorkspaceUtils = require "ui.WorkspaceUtils"
local Support = require "panels.quelt3d.Quelt3dPanelSupport"

local Quelt3dRenderingPanel = extends(ClipboardCopyableTable)

Quelt3dRenderingPanel.tabType = "Quelt3dRendering"

local pad = 4
local headerHeight = 22
local buttonSize = 24
local searchBoxWidth = 250
local shrinkKey = "Quelt3dSimulator.shrinkToFit"
local wireframeKey = "Quelt3dSimulator.drawWireframe"
local category = "Quelt3dRendering"

local function toolkit()
  return require("qellua.qelcontrols"), require("qellua.qelTabPanel"), require("vellam.RectF32")
end

local runManager = Support.runManager

local function localizer()
  return PeliscaApp.localizer
end

-- The key's text with its places filled; a place no argument fills is dropped.
local function text(key, ...)
  return (string.gsub(Support.text(key, ...), "{%d+}", ""))
end

-- The frames of the run with recorded 3D commands and whether the memory limit stopped recording; tests stand in.
function Quelt3dRenderingPanel.frameRangeWith3dData(runId)
  return TelemetryRun.getFirstAndLastFrameWith3dData(runId)
end

-- Opens the preferences dialog on its first page.
function Quelt3dRenderingPanel.openPreferences()
  require("commands.PreferencesDialog"):new():showDialog(1)
end

local function newPictureToggle(qc, imageName, tooltipKey, preferenceKey)
  local button = qc.NewPictureButton(imageName)
  button:SetSpringLoaded(false)
  button:UI_SetToolTip(text(tooltipKey))
  button:NotifyWhenChangedInteractively(function()
    PeliscaApp.preferences:set(preferenceKey, button:GetValue() == 1 or button:GetValue() == true)
  end)
  return button
end

function Quelt3dRenderingPanel:init(tabPanel)
  local qc, TabPanel = toolkit()
  self.tabPanel = tabPanel
  self.tabID = tabPanel:GetID()
  self.showCompressedTexturesPopup = false
  self.showError = false
  self.connected = false
  self.splitter = qc.NewSplitterView(1)
  self.splitter:SetSplitDirection(1)
  self.splitter:SetSplitPercentage(50)
  tabPanel:ChildPushBack(self.splitter)
  self.simulatorContainer = qc.NewSubView()
  self.commandListContainer = qc.NewSubView()
  self.commandListContainer:UI_SetClipToSelfEnabled(true)
  self.splitter:SetTopLeftView(self.simulatorContainer)
  self.splitter:SetBottomRightView(self.commandListContainer)
  self.simulatorView = Quelt3dSimulatorPanel:new(tabPanel, self.simulatorContainer)
  self.commandListView = Quelt3dCommandListPanel:new(tabPanel, self.commandListContainer)
  self.simulatorContainer:BindQelOperation("uiSizeChanged", function()
    self.simulatorView:handleResize(self.simulatorContainer:UI_GetLocalRectF())
  end)
  self.commandListContainer:BindQelOperation("uiSizeChanged", function()
    self.commandListView:handleResize(self.commandListContainer:UI_GetLocalRectF())
  end)
  self:setTreeData(self.commandListView.treeDisplay, nil, true)
  self.scaleToFitBtn = newPictureToggle(qc, "scaleToFit",
    "$$$/tavrel/app/Quelt3dSimulatorPanel/ScaleToFit=Scale to Fit", shrinkKey)
  self.wireframeBtn = newPictureToggle(qc, "threeDwireframe",
    "$$$/tavrel/app/Quelt3dSimulatorPanel/WireframeMode=Wireframe Mode", wireframeKey)
  self.compressedTexturesLabel = qc.NewStaticText()
  self.compressedTexturesLabel:SetLabelText(text("$$$/tavrel/app/Quelt3dSimulatorPanel/CompressedTextures=Compressed Textures"))
  self.compressedTexturesLabel:SetCustomTextColor(UIColors.sessionInfoLabel)
  self.compressedTexturesPopup = qc.NewPopup()
  self.compressedTexturesPopup:UI_SetNodeID("quelt3Dsimulator/compressedTextures")
  local names = require("model.Quelt3dReplayModel").textureFormatNames
  for _, format in ipairs({"NONE", "PVRTC4", "ETC1"}) do
    self.compressedTexturesPopup:AddItem(names[format])
  end
  self.compressedTexturesPopup:NotifyWhenChangedInteractively(function()
    self:handleCompressedTextureFormatPopupChanged(self.compressedTexturesPopup:GetValueString())
  end)
  self.searchBox = qc.NewSearchBox(true)
  self.searchBox:UI_SetNodeID("quelt3Dcommands/searchBox")
  self.searchBox:UI_Show(false)
  self.searchBox:NotifyWhenChanged(function()
    self.commandListView:setFilterStr(self.searchBox:GetStringValue() or "")
  end)
  for _, control in ipairs({self.scaleToFitBtn, self.wireframeBtn, self.compressedTexturesLabel,
                            self.compressedTexturesPopup, self.searchBox}) do
    tabPanel:ChildPushBack(control)
  end
  self.compressedTexturesLabel:UI_Show(false)
  self.compressedTexturesPopup:UI_Show(false)
  self.infoSheet = PanelInfoSheet.new(tabPanel)
  self.infoSheet.showBullets = false
  self.infoSheet:UI_Show(false)
  tabPanel:bindQelOperation(TabPanel.uiSizeChanged, function(rect) self:layout(rect) end)
  tabPanel:bindQelOperation(TabPanel.uiDraw, function(context) self:draw(context) end)
  tabPanel:bindQelOperation(TabPanel.uiShow, function(show)
    if show then self:connect() else self:disconnect() end
  end)
  tabPanel:bindQelOperation(TabPanel.tabDestroyed, function()
    self:disconnect()
    self.tabPanel = nil
  end)
  WorkspaceUtils.registerTabForPreferences(tabPanel, category)
  Quelt3dRenderingPanel.instance = self
  if g_isUnitTestEnvironment then
    Quelt3dRenderingPanel.testInstance = self
  end
  self:connect()
end

function Quelt3dRenderingPanel:connect()
  self.simulatorView:connect()
  self.commandListView:connect()
  if self.connected then
    return
  end
  self.connected = true
  local listeners = runManager().listeners
  local function modelOrRunChanged()
    self:updateInfoSheet()
    self:updateCompressedTextureFormat()
  end
  self.listenerIds = {
    listeners:add("quelt3dReplay", modelOrRunChanged),
    listeners:add("currentRun", modelOrRunChanged),
    listeners:add("selection", function() self:updateInfoSheet() end),
    listeners:add("runUpdated", function() self:updateInfoSheet() end),
  }
  self.preferencesListener = PeliscaApp.preferences.listeners:add("changed", function(name, changedCategory)
    self:handlePropertyChanged(name, changedCategory)
  end)
  self.selectAllHandler = PeliscaApp.cmdHandlerManager:add(Quelt3dRenderingPanel.tabType, "EDIT_SELECT_ALL",
    function() self:doSelectAll() end, function() return self:isSelectAllEnabled() end)
  self:updateInfoSheet()
  self:updateCompressedTextureFormat()
  self:handlePropertyChanged()
end

function Quelt3dRenderingPanel:disconnect()
  self.simulatorView:disconnect()
  self.commandListView:disconnect()
  if not self.connected then
    return
  end
  self.connected = false
  local listeners = runManager().listeners
  for _, id in ipairs(self.listenerIds) do
    listeners:remove(id)
  end
  PeliscaApp.preferences.listeners:remove(self.preferencesListener)
  PeliscaApp.cmdHandlerManager:remove(self.selectAllHandler)
  local run = runManager():currentRun()
  if run and run.quelt3dReplayModel then
    run.quelt3dReplayModel:cancelRequests()
  end
end

function Quelt3dRenderingPanel:draw(context)
  local surface = context:GetSurface()
  local bounds = self.contentBounds
  if surface and bounds then
    local RectF32 = select(3, toolkit())
    local left, top, width, height = bounds.left, bounds.top, bounds.width, bounds.height
    local color = UIColors.renderingPanelBorder
    surface:PaintRect(RectF32.new(left, top, width, 1), color)
    surface:PaintRect(RectF32.new(left, top + height - 1, width, 1), color)
    surface:PaintRect(RectF32.new(left, top, 1, height), color)
    surface:PaintRect(RectF32.new(left + width - 1, top, 1, height), color)
  end
end

local function recommendedSize(control)
  local size = control:UI_GetRecommendedSize()
  return size and size.x or 0, size and size.y or 0
end

function Quelt3dRenderingPanel:layout(rect)
  local RectF32 = select(3, toolkit())
  if rect then
    self.bounds = RectF32.new(0, 0, rect.width, rect.height)
  end
  local bounds = self.bounds
  if not bounds then
    return
  end
  local sheetHeight = self.infoSheet:UI_IsShown() and self.infoSheet:getMeasuredHeight() or 0
  self.infoSheet:UI_SetLocalRectF(RectF32.new(bounds.left, bounds.top, bounds.width, sheetHeight))
  local headerTop = bounds.top + sheetHeight + pad
  local middle = headerTop + headerHeight / 2
  local x = bounds.left + pad
  local buttonTop = math.floor(middle - buttonSize / 2)
  self.scaleToFitBtn:UI_SetLocalRectF(RectF32.new(x, buttonTop, buttonSize, buttonSize))
  x = x + buttonSize + 3
  self.wireframeBtn:UI_SetLocalRectF(RectF32.new(x, buttonTop, buttonSize, buttonSize))
  x = x + buttonSize + 12
  if self.showCompressedTexturesPopup then
    local labelWidth = recommendedSize(self.compressedTexturesLabel)
    self.compressedTexturesLabel:UI_SetLocalRectF(RectF32.new(x, headerTop, labelWidth, headerHeight))
    x = x + labelWidth + 3
    local popupWidth, popupHeight = recommendedSize(self.compressedTexturesPopup)
    self.compressedTexturesPopup:UI_SetLocalRectF(RectF32.new(x, math.floor(middle - popupHeight / 2), popupWidth,
      popupHeight))
    x = x + popupWidth + 12
  end
  local right = bounds.left + bounds.width - pad
  local searchWidth = math.max(0, math.min(searchBoxWidth, right - x))
  self.searchBox:UI_SetLocalRectF(RectF32.new(right - searchWidth, headerTop, searchWidth, headerHeight))
  local contentTop = headerTop + headerHeight + 5
  self.contentBounds = RectF32.new(bounds.left + pad, contentTop, bounds.width - 2 * pad,
    math.max(0, bounds.top + bounds.height - pad - contentTop))
  self.splitter:UI_SetLocalRectF(LayoutUtils.innerPad(self.contentBounds, 1))
end

-- The warnings of the current run's state, in order of decision: (header, lines).
function Quelt3dRenderingPanel:warnings(run)
  local expand = function(value, link) return localizer():expandLinkString(value, link) end
  local navigation = run.navigationState
  if run.quelt3DStandbyMode then
    return nil, {expand(text("$$$/tavrel/app/Quelt3dCommandListPanel/StandbyMode=Quelt3D recording is in delayed mode. @{Click here to start recording}."),
      function()
        run:exitQuelt3DStandbyMode()
        self:updateInfoSheet()
      end)}
  end
  local first, last, limitReached = Quelt3dRenderingPanel.frameRangeWith3dData(run.id)
  if not first then
    return nil, {text("$$$/tavrel/app/Quelt3dCommandListPanel/No3DData=There are no Quelt3D commands in this content.")}
  end
  local frame = navigation.selectionStart
  if not frame or frame ~= navigation.selectionEnd then
    return nil, {text("$$$/tavrel/app/Quelt3dCommandListPanel/SelectSingleFrame=Select a single frame to view the Quelt3D commands.")}
  end
  if limitReached and last and frame >= last then
    local lines = {}
    if frame == last then
      lines[1] = text("$$$/tavrel/app/Quelt3dCommandListPanel/MemoryLimit=The Quelt3D commands in this frame may be incomplete, because Pelisca's memory limit was reached.")
    else
      lines[1] = expand(text("$$$/tavrel/app/Quelt3dCommandListPanel/AfterData=There are no Quelt3D commands after @{frame {1}}, because Pelisca's memory limit was reached.", last),
        function() navigation:gotoFrame(last) end)
    end
    lines[2] = expand(text("$$$/tavrel/app/Quelt3dCommandListPanel/IncreaseLimit=You can increase this limit in @{Pelisca Preferences}."),
      Quelt3dRenderingPanel.openPreferences)
    return nil, lines
  end
  if frame < first then
    return nil, {expand(text("$$$/tavrel/app/Quelt3dCommandListPanel/BeforeData=There are no Quelt3D commands on this frame. Go to @{frame {1}} to view the first frame with data.", first),
      function() navigation:gotoFrame(first) end)}
  end
  return nil, {}
end

-- Adds the replay error of the selected frame to the sheet's header and lines.
local function addReplayError(run, header, lines)
  local navigation = run.navigationState
  local frame = navigation.selectionStart
  local model = run.quelt3dReplayModel
  local errorInfo = model and model.errorInfo
  if not (errorInfo and frame and frame == navigation.selectionEnd and errorInfo.frame == frame) then
    return header
  end
  local description = require("configuration.VuldConfig").getQuelt3DErrorCode(errorInfo.code)
  if not description then
    lines[#lines + 1] = text("$$$/tavrel/app/Quelt3dCommandListPanel/3DCommandError=Error #{23}{1} in {2}.",
      errorInfo.code, errorInfo.command)
    return header
  end
  local line = text("$$$/tavrel/app/Quelt3dCommandListPanel/3DCommandErrorWithDescription=Error #{23}{1} in {2}:",
    errorInfo.code, errorInfo.command)
  if #lines == 0 and not header then
    header = line
  else
    lines[#lines + 1] = line
  end
  lines[#lines + 1] = description
  return header
end

function Quelt3dRenderingPanel:updateInfoSheet()
  local run = runManager():currentRun()
  local header, lines = nil, {}
  if run then
    local problems = run.telemetryMetadata and run.telemetryMetadata:getProblems_quelt3dRecording() or {}
    if #problems > 0 then
      header = text("$$$/tavrel/app/Quelt3dRenderingPanel/ToUseThisPanel=To use this panel:")
      lines = problems
    else
      header, lines = self:warnings(run)
      header = addReplayError(run, header, lines)
    end
  end
  local shows, changed = self.infoSheet:setErrors(header or "", lines, nil, header ~= nil)
  if changed or shows ~= self.infoSheet:UI_IsShown() then
    self.infoSheet:UI_Show(shows)
    self:layout()
    if self.tabPanel then
      self.tabPanel:uiInvalidate()
    end
  end
end

-- The texture popup shows for Android runs only, set to the replay model's format.
function Quelt3dRenderingPanel:updateCompressedTextureFormat()
  local run = runManager():currentRun()
  local show = run ~= nil and run.runData ~= nil and run.runData.isAndroid == true
  if show ~= self.showCompressedTexturesPopup then
    self.showCompressedTexturesPopup = show
    self.compressedTexturesLabel:UI_Show(show)
    self.compressedTexturesPopup:UI_Show(show)
  end
  self:layout()
  local model = run and run:getQuelt3dReplayModel()
  local format = model and model:getCompressedTextureFormat()
  for name, value in pairs({NONE = Quelt3DReplayEngine.NONE, PVRTC4 = Quelt3DReplayEngine.PVRTC4,
                            ETC1 = Quelt3DReplayEngine.ETC1}) do
    if value == format then
      self.compressedTexturesPopup:SetValueString(require("model.Quelt3dReplayModel").textureFormatNames[name])
    end
  end
end

function Quelt3dRenderingPanel:handleCompressedTextureFormatPopupChanged(name)
  local run = runManager():currentRun()
  local model = run and run:getQuelt3dReplayModel()
  if not model then
    return
  end
  for format, display in pairs(require("model.Quelt3dReplayModel").textureFormatNames) do
    if display == name then
      model:setCompressedTextureFormat(Quelt3DReplayEngine[format])
    end
  end
end

function Quelt3dRenderingPanel:handlePropertyChanged(propertyName, changedCategory)
  if changedCategory == nil or changedCategory == category then
    local preferences = PeliscaApp.preferences
    self.scaleToFitBtn:SetValue(preferences:get(shrinkKey) ~= false and 1 or 0)
    self.wireframeBtn:SetValue(preferences:get(wireframeKey) == true and 1 or 0)
  end
end

function Quelt3dRenderingPanel:getCellTextAndColor(row, columnIndex)
  return self.commandListView:getCellTextAndColor(row, columnIndex)
end

local function searchBoxFocused(panel)
  return panel.searchBox:UI_IsShown() and panel.searchBox:UI_HasKeyboardFocus()
end

function Quelt3dRenderingPanel:isCopyEnabled()
  if searchBoxFocused(self) then
    return self.searchBox:CanCopy()
  end
  return ClipboardCopyableTable.isCopyEnabled(self)
end

function Quelt3dRenderingPanel:doCopy(rows)
  if searchBoxFocused(self) then
    return self.searchBox:Copy()
  end
  return ClipboardCopyableTable.doCopy(self, rows)
end

function Quelt3dRenderingPanel:isSelectAllEnabled()
  return true
end

function Quelt3dRenderingPanel:doSelectAll()
  self.commandListView:selectAll()
end

Support.registerTab(Quelt3dRenderingPanel.tabType, "$$$/tavrel/app/Quelt3dSimulatorPanel/PanelName=Quelt3D Rendering",
  function(tabPanel) Quelt3dRenderingPanel:new(tabPanel) end)

return Quelt3dRenderingPanel
