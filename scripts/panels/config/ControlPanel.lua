-- The Control tab: switches that start and stop categories of the live runtime, its data rate, pause and resume.
local qc = require "qellua.qelcontrols"
local FormatUtils = require "util.FormatUtils"
local MathUtils = require "util.MathUtils"
local RectF32 = require "vellam.RectF32"

local ControlPanel = {}
ControlPanel.__index = ControlPanel

ControlPanel.tabType = "Control"

local pauseText, resumeText = "Pause", "Resume"
local unknownText = pauseText .. "/" .. resumeText
local notAvailableText = "Not available"
local rateUnit = " kb/sec"

local function runManager()
  return PeliscaApp.runManager
end

-- Whether the runtime of that telemetry version reports and takes its categories and pause state.
function ControlPanel.isControllable(major, minor)
  return (major or 0) > 0 or (minor or 0) >= 6
end

-- The data-rate text of bytes a second: whole kilobytes with separators, "" when unknown.
function ControlPanel.rateText(bytesPerSecond)
  if not MathUtils.isFinite(bytesPerSecond) or bytesPerSecond < 0 then
    return ""
  end
  return FormatUtils.formatCommas(math.floor(bytesPerSecond / 1000)) .. rateUnit
end

local function newCheckbox(panel, label, y, onChange)
  local box = qc.NewCheckbox()
  box:UI_SetNodeID("control/" .. label)
  box:SetLabelText(label)
  box:UI_SetLocalRectF(RectF32.new(10, y, 200, 30))
  box:UI_SetEnabled(false)
  box:NotifyWhenChanged(function()
    if not panel.refreshing then
      onChange(box:IsChecked())
    end
  end)
  panel.root:ChildPushBack(box)
  return box
end

local function currentRun()
  return runManager():currentRun()
end

-- The panel on a node of its own under the tab panel (or, under test, under parentNode).
function ControlPanel.new(tabPanel, parentNode)
  local panel = setmetatable({tabPanel = tabPanel, connections = {}}, ControlPanel)
  panel.root = qc.NewSubView()
  if tabPanel then
    tabPanel:ChildPushBack(panel.root)
  elseif parentNode then
    parentNode:ChildPushBack(panel.root)
  end
  panel.root:UI_SetLocalRectF(RectF32.new(0, 0, 230, 170))
  panel.threeD = newCheckbox(panel, "3D", 10, function(on) panel:enableCategory("3D", on) end)
  panel.sampler = newCheckbox(panel, "Sampler", 40, function(on) panel:startCategory("sampler", on) end)
  panel.displayObjects = newCheckbox(panel, "Display Objects", 70, function(on)
    panel:enableCategory("displayobjects", on)
  end)
  panel.dataRate = qc.NewStaticText()
  panel.dataRate:UI_SetNodeID("control/dataRate")
  panel.dataRate:UI_SetLocalRectF(RectF32.new(12, 90, 200, 16))
  panel.root:ChildPushBack(panel.dataRate)
  panel.pauseButton = qc.NewTextButton()
  panel.pauseButton:UI_SetNodeID("control/pause")
  panel.pauseButton:UI_SetLocalRectF(RectF32.new(10, 130, 200, 30))
  panel.pauseButton:SetLabelText(unknownText)
  panel.pauseButton:UI_SetEnabled(false)
  panel.pauseButton:NotifyWhenChanged(function() panel:togglePause() end)
  panel.root:ChildPushBack(panel.pauseButton)
  panel:connect()
  return panel
end

function ControlPanel:enableCategory(name, on)
  local run = currentRun()
  if run then
    run:enableCategory(name, on)
  end
end

function ControlPanel:startCategory(name, on)
  local run = currentRun()
  if run then
    run:startCategory(name, on)
  end
end

function ControlPanel:togglePause()
  local run = currentRun()
  local label = self.pauseButton:GetLabelText()
  if run and (label == pauseText or label == resumeText) then
    run:pause(label == pauseText)
  end
end

-- What the controls show for the run (nil: none): label, rate, checks (nil: keep) and enabled flags.
function ControlPanel.stateOf(run)
  local state = {label = unknownText, rate = "", checks = {}, enabled = {}}
  if not run then
    return state
  end
  local data = run.runData
  local settings = data.currentSettings or {}
  local active = TelemetryRun.isRunActive(run.id) == true
  if active then
    state.rate = ControlPanel.rateText(settings.bytesPerSecond)
  end
  if not ControlPanel.isControllable(data:getTelemetryVersion()) then
    -- An older runtime takes no commands: its switches stay off whatever it reports.
    state.label = notAvailableText
    return state
  end
  state.checks = {threeD = settings["3D_start"], displayObjects = settings.displayobjects_enable,
    sampler = settings.sampler_start}
  local pauseKnown = settings.pause ~= nil
  if pauseKnown then
    state.label = settings.pause == true and resumeText or pauseText
  end
  state.enabled = {
    threeD = active and settings["3D_start"] == true,
    displayObjects = active,
    sampler = active and settings.sampler_enable ~= false,
    pauseButton = active and pauseKnown,
  }
  return state
end

function ControlPanel:refresh()
  local state = ControlPanel.stateOf(currentRun())
  self.refreshing = true
  for _, name in ipairs({"threeD", "displayObjects", "sampler"}) do
    local checked = state.checks[name]
    if checked ~= nil then
      self[name]:SetChecked(checked == true)
    end
    self[name]:UI_SetEnabled(state.enabled[name] == true)
  end
  self.refreshing = false
  self.pauseButton:SetLabelText(state.label)
  self.pauseButton:UI_SetEnabled(state.enabled.pauseButton == true)
  self.dataRate:SetLabelText(state.rate)
end

function ControlPanel:connect()
  if self.connected then
    return
  end
  self.connected = true
  local listeners = runManager().listeners
  for _, channel in ipairs({"settingsChange", "currentRun", "activityChange"}) do
    self.connections[#self.connections + 1] = listeners:add(channel, function() self:refresh() end)
  end
  self:refresh()
end

function ControlPanel:disconnect()
  if not self.connected then
    return
  end
  self.connected = false
  for _, id in ipairs(self.connections) do
    runManager().listeners:remove(id)
  end
  self.connections = {}
end

local function attach(tabPanel)
  local panel = ControlPanel.new(tabPanel)
  if PeliscaApp.isUnitTestEnvironment then
    ControlPanel.testInstance = panel
  end
  local TabPanel = require "qellua.qelTabPanel"
  tabPanel:bindQelOperation(TabPanel.uiShow, function(isShown)
    if isShown then
      panel:connect()
    else
      panel:disconnect()
    end
  end)
  tabPanel:bindQelOperation(TabPanel.tabDestroyed, function() panel:disconnect() end)
  return panel
end

require("qellua.qelWorkspace").RegisterTabCreator(ControlPanel.tabType, "Control", attach)

return ControlPanel
