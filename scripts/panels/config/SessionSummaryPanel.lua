-- The strip across the top of the main window: the button that opens and closes the session list, the welcome sheet
-- for new users and, below it, the session summary view of the whole current run.
local Workspace = require "qellua.qelWorkspace"
local TabPanel = require "qellua.qelTabPanel"
local qc = require "qellua.qelcontrols"
local ConfigurationPanel = require "panels.config.ConfigurationPanel"
local SessionSummaryView = require "panels.timeSeries.SessionSummaryView"
local FormatUtils = require "util.FormatUtils"
local UISizes = require "ui.UISizes"
local WorkspaceUtils = require "ui.WorkspaceUtils"
local RectF32 = require "vellam.RectF32"

local SessionSummaryPanel = {}
SessionSummaryPanel.__index = SessionSummaryPanel

SessionSummaryPanel.tabType = "SessionManager"
SessionSummaryPanel.staticPosition = 1

local welcomeKey = "Welcome.dontShowAtStartup"
local sectionHeight = 50
local buttonWidth = 16
local minimumWidth = 220
local imageWidth, imageHeight = 26, 20
local textHeight, closeSize = 16, 16
local openLabel, closedLabel = "\194\171", "\194\187"

local function text(key)
  return PeliscaApp.localizer:localString(key)
end

local function runManager()
  return PeliscaApp.runManager
end

-- Opens the getting-started page; only web addresses are handed to the browser.
function SessionSummaryPanel.openGettingStarted()
  local address = PeliscaApp.localizer:getLocalizedGoURL("pelisca_getting_started")
  if type(address) == "string" and (address:match("^https?://[%w%-%.]+") ~= nil) then
    require("qellua.OSLaunchUtils").OpenURLInDefaultBrowser(address)
  end
end

local function newWelcomeSheet(parent, panel)
  local sheet = {root = qc.NewSubView()}
  parent:ChildPushBack(sheet.root)
  sheet.divider = qc.NewDivider()
  sheet.image = qc.NewStaticImage("pelisca_embedded_mnemonic")
  sheet.text = qc.NewStaticText()
  sheet.text:SetLabelText(text("$$$/tavrel/app/SessionSummaryPanel/Welcome=Welcome to Morvane Pelisca. Need help setting it up?"))
  sheet.link = qc.NewHotTextButton()
  sheet.link:UI_SetNodeID("welcome/link")
  sheet.link:SetLabelText(text("$$$/tavrel/app/SessionSummaryPanel/GetStarted=Get started here."))
  sheet.link:NotifyWhenChanged(function() SessionSummaryPanel.openGettingStarted() end)
  sheet.closeBtn = qc.NewPictureButton("x")
  sheet.closeBtn:UI_SetNodeID("welcome/close")
  sheet.closeBtn:SetDisplayBorderNever(true)
  sheet.closeBtn:NotifyWhenChanged(function() SessionSummaryPanel.setShowWelcome(false) end)
  for _, control in ipairs({sheet.divider, sheet.image, sheet.text, sheet.link, sheet.closeBtn}) do
    sheet.root:ChildPushBack(control)
  end
  return sheet
end

-- The strip over a tab panel (nil under test, where the strip hangs from parentNode).
function SessionSummaryPanel.new(tabPanel, parentNode)
  local panel = setmetatable({tabPanel = tabPanel, connections = {}}, SessionSummaryPanel)
  panel.root = qc.NewSubView()
  if tabPanel then
    tabPanel:ChildPushBack(panel.root)
  elseif parentNode then
    parentNode:ChildPushBack(panel.root)
  end
  panel.showHideBtn = qc.NewTextButton()
  panel.showHideBtn:UI_SetNodeID("HideBtn")
  panel.showHideBtn:NotifyWhenChanged(function() ConfigurationPanel.show(not ConfigurationPanel.isShown()) end)
  panel.root:ChildPushBack(panel.showHideBtn)
  panel.infoSheet = newWelcomeSheet(panel.root, panel)
  panel.sessionSummaryView = SessionSummaryView.attach(panel.root)
  panel.sessionSummaryView.resizeListener = function() panel:computeSize() end
  ConfigurationPanel.addPanelListener(function() panel:relabelButton() end)
  panel:relabelButton()
  panel:connect()
  return panel
end

function SessionSummaryPanel:relabelButton()
  self.showHideBtn:SetLabelText(ConfigurationPanel.isShown() and openLabel or closedLabel)
end

function SessionSummaryPanel:refreshSheet()
  local hasRun = runManager():currentRun() ~= nil
  self.showInfoSheet = not hasRun or PeliscaApp.preferences:get(welcomeKey) ~= true
  self.infoSheet.closeBtn:UI_Show(hasRun)
  self.infoSheet.root:UI_Show(self.showInfoSheet)
end

function SessionSummaryPanel:getHeight()
  local sections = sectionHeight * self.sessionSummaryView:getNumEnabled()
  if not self.showInfoSheet then
    return sections
  end
  if runManager():currentRun() then
    return sectionHeight + 1 + sections
  end
  return sectionHeight
end

-- Gives the border element the strip's height; the summary view redraws what changed when the height stays.
function SessionSummaryPanel:computeSize()
  local height = self:getHeight()
  if height ~= self.height then
    self.height = height
    if self.tabPanel then
      self.tabPanel:clearSnapSizes()
      self.tabPanel:addSnapSize({x = minimumWidth, y = height})
      Workspace.ReLayoutTopLevelWindows()
    end
    self:relayout()
  else
    self.sessionSummaryView:handleModelChanged()
  end
end

local function measured(control)
  local size = control:UI_GetRecommendedSize()
  return size and math.ceil(size.x) or 0
end

-- The welcome sheet's controls for the strip's width: image, text, link and close button across its 50 pixels, in
-- strip coordinates right of the show/hide button.
function SessionSummaryPanel:layoutSheet(width)
  local sheet, pad = self.infoSheet, UISizes.panelPadding
  local function place(control, x, y, w, h)
    control:UI_SetLocalRectF(RectF32.new(x - buttonWidth, y, w, h))
  end
  sheet.root:UI_SetLocalRectF(RectF32.new(buttonWidth, 0, width - buttonWidth, sectionHeight + 1))
  place(sheet.divider, buttonWidth, sectionHeight, width - buttonWidth, 1)
  place(sheet.image, 26, math.floor((sectionHeight - imageHeight) / 2), imageWidth, imageHeight)
  local top = math.floor((sectionHeight - textHeight) / 2)
  local x = 26 + imageWidth + 2 * pad
  local textWidth = measured(sheet.text)
  place(sheet.text, x, top, textWidth, textHeight)
  x = x + textWidth
  local linkWidth = measured(sheet.link) + 2
  place(sheet.link, x, top, linkWidth, textHeight)
  x = x + linkWidth
  place(sheet.closeBtn, math.max(x + pad + closeSize, width - pad - closeSize), top, closeSize, closeSize)
end

function SessionSummaryPanel:layout(rect)
  self.bounds = rect
  local width, height = math.max(minimumWidth, rect.width), rect.height
  self.root:UI_SetLocalRectF(RectF32.new(0, 0, width, height))
  self.showHideBtn:UI_SetLocalRectF(RectF32.new(0, 0, buttonWidth, height))
  local top = 0
  if self.showInfoSheet then
    self:layoutSheet(width)
    top = sectionHeight + 1
  end
  self.sessionSummaryView:handleResize(RectF32.new(buttonWidth, top, width - buttonWidth, math.max(0, height - top)))
end

function SessionSummaryPanel:relayout()
  if self.bounds then
    self:layout(self.bounds)
  end
end

function SessionSummaryPanel:handlePropertyChanged(name, category)
  if category == nil or name == welcomeKey then
    self:refreshSheet()
    self:computeSize()
    self:relayout()
  end
end

function SessionSummaryPanel:connect()
  if self.connected then
    return
  end
  self.connected = true
  self.connections = {
    runManager().listeners:add("currentRun", function()
      self:refreshSheet()
      self:computeSize()
      self:relayout()
    end),
  }
  self.preferencesConnection = PeliscaApp.preferences.listeners:add("changed", function(name, category)
    self:handlePropertyChanged(name, category)
  end)
  self:refreshSheet()
  self.sessionSummaryView:connect()
  self:computeSize()
end

function SessionSummaryPanel:disconnect()
  if not self.connected then
    return
  end
  self.connected = false
  for _, id in ipairs(self.connections) do
    runManager().listeners:remove(id)
  end
  PeliscaApp.preferences.listeners:remove(self.preferencesConnection)
  self.connections, self.preferencesConnection = {}, nil
  self.sessionSummaryView:disconnect()
end

-- Shows the welcome sheet again (true) or no more while a run exists (false).
function SessionSummaryPanel.setShowWelcome(value)
  PeliscaApp.preferences:set(welcomeKey, not value)
end

local function attach(tabPanel)
  local panel = SessionSummaryPanel.new(tabPanel)
  SessionSummaryPanel.instance = panel
  if PeliscaApp.isUnitTestEnvironment then
    SessionSummaryPanel.testInstance = panel
  end
  tabPanel:bindQelOperation(TabPanel.uiSizeChanged, function(rect) panel:layout(rect) end)
  tabPanel:bindQelOperation(TabPanel.uiShow, function(isShown)
    if isShown then
      panel:connect()
    else
      panel:disconnect()
    end
  end)
  tabPanel:bindQelOperation(TabPanel.tabDestroyed, function() panel:disconnect() end)
  WorkspaceUtils.registerTabForPreferences(tabPanel, "SessionSummary")
  return panel
end

Workspace.RegisterWorkspaceBorderElementCreator(SessionSummaryPanel.tabType, "", attach)

return SessionSummaryPanel
