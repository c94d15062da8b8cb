-- The session list in the program: shown at the side of the main window with the settings for new sessions, the
-- title without a run, and the configuration a runtime gets changing with a ticked provider.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Probe = require "lua.Probe"

local function panel()
  return require("panels.config.ConfigurationPanel")
end

local tests = {}

tests[#tests + 1] = {
  name = "the panel is open at the side with its settings, the title is the program's",
  run = function()
    Check.isTrue(Waiting.on(function() return panel().isShown() end), "the panel is shown")
    Probe.settle()
    local instance = panel().instance
    Check.isTrue(instance.rootNode:UI_IsShown())
    Check.equal(instance.title, "Morvane Pelisca Kesh")
    Check.equal(#instance.sessionListView.rows, #PeliscaApp.runManager.runs)
    Check.equal(#instance.configurationView.rows, #PeliscaApp.telemetryConfig.dataProviders)
    local printed, line = {}, Probe.line
    Probe.line = function(text) printed[#printed + 1] = text end
    Probe.texts("Configuration")
    Probe.sessions()
    Probe.title()
    Probe.line = line
    local text = table.concat(printed, "\n") .. "\n"
    Check.isTrue(text:find("text - 1 Settings for New Sessions\n", 1, true) ~= nil, text)
    Check.isTrue(text:find("\ntitle Morvane Pelisca Kesh\n", 1, true) ~= nil, text)
  end,
}

tests[#tests + 1] = {
  name = "ticking CPU Usage changes the configuration a runtime then gets",
  run = function()
    Check.isTrue(Waiting.on(function() return panel().isShown() end), "the panel is shown")
    local config = PeliscaApp.telemetryConfig
    local row
    for _, candidate in ipairs(panel().instance.configurationView.rows) do
      if candidate.provider.title == "CPU Usage" then
        row = candidate
      end
    end
    Check.isTrue(row ~= nil, "a CPU Usage row")
    local before = Optimize_notifyClientConfigRequest()
    local wasOn = row.check:IsChecked()
    Check.isTrue(Harness.click(row.check, 6, 6), "the click reached the box")
    Probe.settle()
    Check.equal(config:getEnabled("CPUCapture"), not wasOn)
    Check.isTrue(Optimize_notifyClientConfigRequest() ~= before, "the text changed")
    Harness.click(row.check, 6, 6)
    Probe.settle()
    Check.equal(config:getEnabled("CPUCapture"), wasOn)
  end,
}

tests[#tests + 1] = {
  name = "with local telemetry off the sheet's Preferences link opens the dialog on its first page",
  run = function()
    Check.isTrue(Waiting.on(function() return panel().isShown() end), "the panel is shown")
    local pages, dialogModule = {}, "commands.PreferencesDialog"
    local real = package.loaded[dialogModule]
    package.loaded[dialogModule] = {new = function()
      return {showDialog = function(_, page) pages[#pages + 1] = page end}
    end}
    local preferences = PeliscaApp.preferences
    local key = "TelemetryConfig.localhostTelemetryEnabled"
    local old = preferences:get(key)
    preferences:set(key, false)
    local sheet = panel().instance.infoSheet
    local ok, message = Harness.protected(function()
      Check.isTrue(Waiting.on(function() return sheet.linkFunctions[1] ~= nil end), "the sheet has its link")
      sheet.linkFunctions[1]()
    end)
    package.loaded[dialogModule] = real
    preferences:set(key, old)
    Check.isTrue(ok, message)
    Check.same(pages, {0})
  end,
}

return tests
