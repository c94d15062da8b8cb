-- The narrow panel at the main window's side: the settings for new sessions, the session list, the runs' polls
-- and the main window's title.
local Workspace = require "qellua.qelWorkspace"
local TabPanel = require "qellua.qelTabPanel"
local qc = require "qellua.qelcontrols"
local RectF32 = require "vellam.RectF32"
local PanelInfoSheet = require "panels.components.PanelInfoSheet"
local SessionList = require "panels.config.SessionList"
local SettingsBox = require "panels.config.SettingsBox"

local ConfigurationPanel = {}
ConfigurationPanel.__index = ConfigurationPanel

ConfigurationPanel.tabType = "Configuration"
ConfigurationPanel.staticPosition = 2
ConfigurationPanel.openWidth = 250
ConfigurationPanel.listeners = {}

local minimumHeight = 150
local minimumBoxHeight = 80
local localhostKey = "TelemetryConfig.localhostTelemetryEnabled"
local standbyKey = "TelemetryConfig.quelt3DStandbyEnabled"

local function text(key)
  return PeliscaApp.localizer:localString(key)
end

local function runManager()
  return PeliscaApp.runManager
end

-- The main window's title for the current run (nil: none).
function ConfigurationPanel.windowTitle(run)
  local base = text("$$$/tavrel/app/ConfigurationPanel/WindowTitle=Morvane Pelisca Kesh")
  if not run then
    return base
  end
  local name = run:getDisplayName()
  if run.savedAs and run.documentType ~= "tracing" then
    name = run.savedAs
  end
  return (run:isDirty() and "*" or "") .. name .. " - " .. base
end

-- The panel over a tab panel (nil in the unit-test environment, where `rootNode` hangs from parentNode).
function ConfigurationPanel.new(tabPanel, parentNode)
  local panel = setmetatable({tabPanel = tabPanel, isOpen = true, connections = {}}, ConfigurationPanel)
  panel.rootNode = qc.NewSubView()
  if tabPanel then
    tabPanel:ChildPushBack(panel.rootNode)
  elseif parentNode then
    parentNode:ChildPushBack(panel.rootNode)
  end
  panel.configurationView = SettingsBox.new(panel.rootNode)
  panel.infoSheet = PanelInfoSheet.new(panel.rootNode)
  panel.infoSheet.showBullets = false
  panel.sessionListView = SessionList.new(panel.rootNode, function() panel:relayout() end)
  panel:connect()
  if tabPanel then
    tabPanel:bindQelOperation(TabPanel.uiSizeChanged, function(rect) panel:layout(rect) end)
    tabPanel:installTimer(1, function() panel:pollOtherRuns() end)
    tabPanel:installTimer(0.25, function() panel:pollCurrentRun() end)
  end
  return panel
end

function ConfigurationPanel:connect()
  if self.connected then
    return
  end
  self.connected = true
  local manager = runManager()
  local list = self.sessionListView
  self.connections = {
    manager.listeners:add("currentRun", function()
      self:refreshTitle()
      list:redraw()
      list:revealCurrent()
    end),
    manager.listeners:add("runAdded", function() list:rebuild() end),
    manager.listeners:add("runDeleted", function() list:rebuild() end),
    manager.listeners:add("sessionStatsUpdated", function() list:redraw() end),
    manager.listeners:add("savedFileAnswer", function()
      self:refreshTitle()
      list:redraw()
    end),
  }
  self.preferencesConnection = PeliscaApp.preferences.listeners:add("changed", function(name, category)
    self:handlePropertyChanged(name, category)
  end)
  list:rebuild()
  self:handlePropertyChanged(nil, nil)
  self:refreshTitle()
end

function ConfigurationPanel:disconnect()
  if not self.connected then
    return
  end
  self.connected = false
  for _, id in ipairs(self.connections) do
    runManager().listeners:remove(id)
  end
  PeliscaApp.preferences.listeners:remove(self.preferencesConnection)
  self.configurationView:disconnect()
end

local function openPreferences()
  require("commands.PreferencesDialog"):new():showDialog(0)
end

function ConfigurationPanel:handlePropertyChanged(name, category)
  local preferences = PeliscaApp.preferences
  if name == nil or name == localhostKey then
    local header, lines = nil, {}
    if preferences:get(localhostKey) == false then
      header = text("$$$/tavrel/app/ConfigurationPanel/LocalhostTelemetryDisabledLine1=The Vintar Runtime on this computer")
      lines = {text("$$$/tavrel/app/ConfigurationPanel/LocalhostTelemetryDisabledLine2=is not connected to Pelisca.")}
      local third = text("$$$/tavrel/app/ConfigurationPanel/LocalhostTelemetryDisabledLine3=")
      if third ~= "" then
        lines[#lines + 1] = third
      end
      lines[#lines + 1] = {text("$$$/tavrel/app/ConfigurationPanel/PreferencesLink=Preferences"), openPreferences}
    end
    self.infoSheet:setErrors(header, lines, nil, true)
    self.infoSheet:UI_Show(#lines > 0)
  end
  if name == nil or name == SettingsBox.openedKey or name == standbyKey then
    Telemetry.startIn3DStandbyMode(preferences:get(standbyKey) == true)
    self.configurationView:refresh()
  end
  self:relayout()
end

-- Every second: the run data of every run but the current one, in turn for a tick's share. The polls' updates are
-- quiet: a run with frames still to add tells the panels once a second.
function ConfigurationPanel:pollOtherRuns()
  local manager = runManager()
  local current = manager:currentRun()
  local others = {}
  for _, run in ipairs(manager.runs) do
    if run ~= current then
      others[#others + 1] = run
    end
  end
  manager:updateRuns("others", others, manager:tickDeadline(), true)
  self:catchUpSoon()
end

-- Every quarter second, each for a tick's share: the current run's data unless it is stopped with all of its frames
-- shown, then the pending runs (a run sending much keeps no other from its row); then the title, which also follows
-- frames arriving after the run was committed (its unsaved mark).
function ConfigurationPanel:pollCurrentRun()
  local manager = runManager()
  local current = manager:currentRun()
  if current and (not current.isStopped or current.runData.behind) then
    current.runData:updateUntil(manager:tickDeadline(), true)
  end
  manager:updatePendingRuns(manager:tickDeadline())
  self:catchUpSoon()
  self:refreshTitle()
  self.sessionListView:redraw()
end

-- While the runs' updates left a backlog (frames, pending runs), a slice of it is taken every hundredth of a second,
-- with the window's events between the slices.
function ConfigurationPanel:catchUpSoon()
  local manager = runManager()
  if self.catchUpTimer or not self.tabPanel or not manager:hasBacklog() then
    return
  end
  self.catchUpTimer = self.tabPanel:installTimer(0.01, function()
    if not manager:catchUp(manager:tickDeadline()) then
      self.tabPanel:removeTimer(self.catchUpTimer)
      self.catchUpTimer = nil
    end
  end)
end

function ConfigurationPanel:refreshTitle()
  local title = ConfigurationPanel.windowTitle(runManager():currentRun())
  if title ~= self.title then
    self.title = title
    Workspace.SetMainTLWTitle(title)
  end
end

-- The heights of the settings box, the information sheet and the session list for the panel's height.
function ConfigurationPanel.heights(height, boxNatural, sheet, list)
  height = math.max(minimumHeight, height)
  local box = boxNatural
  if box + sheet + list > height then
    box = math.max(minimumBoxHeight, height - list - sheet)
  end
  return box, sheet, math.max(0, height - box - sheet)
end

function ConfigurationPanel:layout(rect)
  self.bounds = rect
  self.rootNode:UI_SetLocalRectF(RectF32.new(0, 0, rect.width, rect.height))
  local sheet = self.infoSheet:UI_IsShown() and self.infoSheet:getMeasuredHeight() or 0
  local box, _, list = ConfigurationPanel.heights(rect.height, self.configurationView:naturalHeight(rect.width),
    sheet, SessionList.preferredHeight())
  self.configurationView:layout(RectF32.new(0, 0, rect.width, box))
  self.infoSheet:UI_SetLocalRectF(RectF32.new(0, box, rect.width, sheet))
  self.sessionListView:layout(RectF32.new(0, box + sheet, rect.width, list))
end

function ConfigurationPanel:relayout()
  if self.bounds then
    self:layout(self.bounds)
  end
end

function ConfigurationPanel:setOpen(value)
  self.isOpen = value and true or false
  if self.tabPanel then
    self.tabPanel:clearSnapSizes()
    self.tabPanel:addSnapSize({x = self.isOpen and ConfigurationPanel.openWidth or 0, y = 0})
  end
  self.rootNode:UI_Show(self.isOpen)
  Workspace.ReLayoutTopLevelWindows()
  for _, listener in ipairs({unpack(ConfigurationPanel.listeners)}) do
    listener()
  end
end

function ConfigurationPanel.addPanelListener(func)
  table.insert(ConfigurationPanel.listeners, func)
end

function ConfigurationPanel.isShown()
  return ConfigurationPanel.instance ~= nil and ConfigurationPanel.instance.isOpen
end

function ConfigurationPanel.show(isShow)
  if not ConfigurationPanel.instance then
    Workspace.SetStaticElement(ConfigurationPanel.tabType, ConfigurationPanel.staticPosition)
  end
  if ConfigurationPanel.instance then
    ConfigurationPanel.instance:setOpen(isShow)
  end
end

-- Makes the run `step` rows away from the current one current, wrapping around.
local function stepSession(step)
  local manager = runManager()
  local count = #manager.runs
  if count == 0 then
    return
  end
  local position = manager.currentRunNumber or 0
  if position < 1 then
    position = step > 0 and 0 or 1
  end
  manager:setCurrentRun(manager.runs[(position - 1 + step) % count + 1].id)
end

function ConfigurationPanel.nextSession()
  stepSession(1)
end

function ConfigurationPanel.previousSession()
  stepSession(-1)
end

Workspace.RegisterWorkspaceBorderElementCreator(ConfigurationPanel.tabType, "---", function(tabPanel)
  local panel = ConfigurationPanel.new(tabPanel)
  ConfigurationPanel.instance = panel
  panel:setOpen(true)
end)

table.insert(PeliscaApp.setupWorkspaceListeners, function()
  ConfigurationPanel.show(true)
end)

return ConfigurationPanel
