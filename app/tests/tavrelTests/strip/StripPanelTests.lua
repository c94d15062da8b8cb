-- The session strip's welcome sheet, height and session-list button, and the Control tab over a stand-in runtime:
-- what each reported state shows and enables, and the commands its switches and button send.
local Check = require "tests.Check"
local Fixture = require "timeline.StripFixture"
local ConfigurationPanel = require "panels.config.ConfigurationPanel"
local ControlPanel = require "panels.config.ControlPanel"
local SessionSummaryPanel = require "panels.config.SessionSummaryPanel"
local ListenerManager = require "managers.ListenerManager"
local Run = require "managers.Run"
local RunData = require "model.RunData"
local qc = require "qellua.qelcontrols"

local preferenceKeys = {"Welcome.dontShowAtStartup", "SessionSummary.timeEnabled", "SessionSummary.memoryEnabled"}

-- Runs body(case, cleanups) and then every cleanup, the preferences back at their defaults.
local function guarded(body)
  return function(case)
    local cleanups = {}
    local ok, problem = pcall(body, case, cleanups)
    for i = #cleanups, 1, -1 do
      cleanups[i]()
    end
    Fixture.restore()
    for _, key in ipairs(preferenceKeys) do
      PeliscaApp.preferences:set(key, PeliscaApp.preferences:getDefault(key))
    end
    if not ok then
      error(problem, 0)
    end
  end
end

-- Replaces table[name] by value until the cleanups run.
local function stub(cleanups, table, name, value)
  local saved = table[name]
  table[name] = value
  cleanups[#cleanups + 1] = function() table[name] = saved end
end

local function newStrip(cleanups, run)
  Fixture.install(run)
  local strip = SessionSummaryPanel.new(nil, qc.NewSubView())
  cleanups[#cleanups + 1] = function() strip:disconnect() end
  strip:layout(require("vellam.RectF32").new(0, 0, 800, strip:getHeight()))
  return strip
end

-- A run of the given telemetry version ("3.2"; nil: never reported) whose runtime last reported `settings`.
local function controlRun(version, settings)
  local data = setmetatable({currentSettings = settings or {}}, {__index = RunData})
  if version then
    local major, minor = version:match("^(%d+)%.(%d+)$")
    data.currentSettings.majorVersion, data.currentSettings.minorVersion = tonumber(major), tonumber(minor)
  end
  return setmetatable({id = 7, runData = data}, {__index = Run})
end

-- The Control tab over a stand-in run manager holding `run`, TelemetryRun answering `active` and recording the
-- commands sent.
local function newControl(cleanups, run, active)
  local manager = {listeners = ListenerManager:new({settingsChange = {}, currentRun = {}, activityChange = {}})}
  function manager:currentRun() return run end
  stub(cleanups, PeliscaApp, "runManager", manager)
  local sent = {}
  stub(cleanups, TelemetryRun, "isRunActive", function(id) return id == 7 and active end)
  stub(cleanups, TelemetryRun, "sendTargetCommand", function(id, command, name)
    sent[#sent + 1] = table.concat({id, command, name}, " ")
  end)
  local panel = ControlPanel.new(nil, qc.NewSubView())
  cleanups[#cleanups + 1] = function() panel:disconnect() end
  return panel, manager, sent
end

local function shown(panel)
  return {
    label = panel.pauseButton:GetLabelText(),
    rate = panel.dataRate:GetLabelText(),
    checked = {panel.threeD:IsChecked(), panel.sampler:IsChecked(), panel.displayObjects:IsChecked()},
    enabled = {panel.threeD:UI_IsEnabled(), panel.sampler:UI_IsEnabled(), panel.displayObjects:UI_IsEnabled(),
      panel.pauseButton:UI_IsEnabled()},
  }
end

local none = {false, false, false, false}

return {
  {
    name = "the welcome sheet and the strip's height",
    cases = {
      {name = "no run: the sheet alone, without a close button", sheet = true, close = false, height = 50},
      {name = "no run, the sheet turned off: shown all the same", dontShow = true, sheet = true, close = false,
        height = 50},
      {name = "a run: the sheet, its divider and the frame-time chart", run = true, sheet = true, close = true,
        height = 101},
      {name = "a run, the sheet off, two charts", run = true, dontShow = true, memory = true, sheet = false,
        height = 100},
    },
    run = guarded(function(case, cleanups)
      PeliscaApp.preferences:set("Welcome.dontShowAtStartup", case.dontShow == true)
      PeliscaApp.preferences:set("SessionSummary.memoryEnabled", case.memory == true)
      local run = case.run and Fixture.run(Fixture.frames({1000, 2000})) or nil
      local strip = newStrip(cleanups, run)
      Check.equal(strip.showInfoSheet, case.sheet, "sheet")
      Check.equal(strip.infoSheet.root:UI_IsShown(), case.sheet, "sheet shown")
      if case.close ~= nil then
        Check.equal(strip.infoSheet.closeBtn:UI_IsShown(), case.close, "close button")
      end
      Check.equal(strip:getHeight(), case.height, "height")
    end),
  },
  {
    name = "closing the sheet keeps it closed for runs and Show Tips brings it back",
    run = guarded(function(_, cleanups)
      local strip = newStrip(cleanups, Fixture.run(Fixture.frames({1000})))
      SessionSummaryPanel.setShowWelcome(false)
      Check.equal(PeliscaApp.preferences:get("Welcome.dontShowAtStartup"), true)
      Check.equal(strip.infoSheet.root:UI_IsShown(), false, "hidden by the preference's notice")
      Check.equal(strip.height, 50, "the strip shrank to its chart")
      SessionSummaryPanel.setShowWelcome(true)
      Check.equal(strip.infoSheet.root:UI_IsShown(), true)
      Check.equal(strip.height, 101)
    end),
  },
  {
    name = "the session-list button reads which way it goes",
    run = guarded(function(_, cleanups)
      local strip = newStrip(cleanups, nil)
      local wasShown = ConfigurationPanel.isShown()
      cleanups[#cleanups + 1] = function() ConfigurationPanel.show(wasShown) end
      ConfigurationPanel.show(false)
      Check.equal(strip.showHideBtn:GetLabelText(), "\194\187", "closed: »")
      ConfigurationPanel.show(true)
      Check.equal(strip.showHideBtn:GetLabelText(), ConfigurationPanel.isShown() and "\194\171" or "\194\187")
    end),
  },
  {
    name = "the welcome link opens web addresses only",
    cases = {
      {name = "https", address = "https://www.pelisca.example/start/", opened = true},
      {name = "http", address = "http://pelisca.example/", opened = true},
      {name = "a local file", address = "file:///etc/passwd", opened = false},
      {name = "a command line", address = "xdg-open; rm -rf /", opened = false},
      {name = "none", address = nil, opened = false},
    },
    run = guarded(function(case, cleanups)
      local launcher = require "qellua.OSLaunchUtils"
      local opened
      stub(cleanups, launcher, "OpenURLInDefaultBrowser", function(address) opened = address end)
      stub(cleanups, PeliscaApp.localizer, "getLocalizedGoURL", function(_, kind)
        Check.equal(kind, "pelisca_getting_started")
        return case.address
      end)
      SessionSummaryPanel.openGettingStarted()
      Check.equal(opened, case.opened and case.address or nil)
    end),
  },
  {
    name = "the Control tab shows what the runtime reported and enables what it can change",
    cases = {
      {name = "no run", label = "Pause/Resume", rate = "", enabled = none},
      {name = "version 0.5: not available, nothing enabled", run = true, active = true,
        settings = {pause = false, sampler_start = true, ["3D_start"] = true, bytesPerSecond = 5000000},
        label = "Not available", rate = "5,000 kb/sec", checked = {false, false, false}, enabled = none},
      {name = "version 3.2 running", version = "3.2", run = true, active = true,
        settings = {["3D_start"] = true, displayobjects_enable = false, sampler_start = true, pause = false,
          bytesPerSecond = 12345678},
        label = "Pause", rate = "12,345 kb/sec", checked = {true, true, false}, enabled = {true, true, true, true}},
      {name = "paused, sampler unavailable, 3D off", version = "0.6", run = true, active = true,
        settings = {["3D_start"] = false, sampler_enable = false, sampler_start = false, pause = true},
        label = "Resume", rate = "", checked = {false, false, false}, enabled = {false, false, true, true}},
      {name = "ended", version = "3.2", run = true, active = false,
        settings = {["3D_start"] = true, pause = false, bytesPerSecond = 1000},
        label = "Pause", rate = "", enabled = none},
      {name = "no pause state yet", version = "3.2", run = true, active = true, settings = {bytesPerSecond = 999},
        label = "Pause/Resume", rate = "0 kb/sec", enabled = {false, true, true, false}},
    },
    run = guarded(function(case, cleanups)
      local run = case.run and controlRun(case.version, case.settings) or nil
      local panel = newControl(cleanups, run, case.active)
      local state = shown(panel)
      Check.equal(state.label, case.label, "button")
      Check.equal(state.rate, case.rate, "data rate")
      if case.checked then
        Check.same(state.checked, case.checked, "3D, Sampler, Display Objects checked")
      end
      Check.same(state.enabled, case.enabled, "3D, Sampler, Display Objects, button enabled")
    end),
  },
  {
    name = "the Control tab's switches and button send the runtime's commands; reports relabel the button",
    run = guarded(function(_, cleanups)
      local run = controlRun("3.2", {["3D_start"] = true, sampler_start = false, pause = false})
      local panel, manager, sent = newControl(cleanups, run, true)
      panel.sampler:SetChecked(true)
      panel.sampler:SetChecked(false)
      panel.threeD:SetChecked(false)
      panel.displayObjects:SetChecked(true)
      panel:togglePause()
      run.runData.currentSettings.pause = true
      manager.listeners:notify("settingsChange")
      Check.equal(panel.pauseButton:GetLabelText(), "Resume")
      panel:togglePause()
      Check.same(sent, {"7 .category.start sampler", "7 .category.stop sampler", "7 .category.disable 3D",
        "7 .category.enable displayobjects", "7 .player.pause", "7 .player.resume"})
      run.runData.currentSettings.sampler_start = true
      manager.listeners:notify("activityChange")
      Check.equal(panel.sampler:IsChecked(), true, "a report sets the box")
      Check.equal(#sent, 6, "and sends nothing")
    end),
  },
}
