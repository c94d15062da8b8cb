-- Settings and a workspace on a configuration folder that takes no writes: unwritable.sh stores them in one start,
-- then fills the folder (or makes it read-only) and runs the second case and the third in starts of their own, with
-- one HOME and one UNWRITABLE_CONFIG_TOKEN; UNWRITABLE_CONFIG_REASON is the system's reason the writes fail for.
-- Without the token all three skip.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local PreferencesDialog = require "commands.PreferencesDialog"
local Support = require "dialogs.Support"
local MainWindow = require "mainwindow.Support"

local saveWorkspaceAs = 35118

local function token()
  local value = os.getenv("UNWRITABLE_CONFIG_TOKEN")
  if not value then
    Check.skip("runs in starts of the program on a full or read-only configuration folder through unwritable.sh")
  end
  return (value:gsub("[^%w]", ""))
end

local function configFolder()
  return os.getenv("XDG_CONFIG_HOME") .. "/Pelisca"
end

-- OK in Preferences with the password and the data limit typed; what it told the user.
local function preferencesOk(password, dataLimit)
  local told, report = {}, Unittests_handleException
  Unittests_handleException = function(message) told[#told + 1] = message end
  local dialog = PreferencesDialog:new()
  dialog:initialize(0)
  local ok, stuck = pcall(Support.runModal, dialog, {
    function(d)
      d.txtPassword:SetStringValue(password)
      d.txtDataLimit:SetValue(dataLimit)
    end,
    function(d) d:handleOk() end,
  })
  Unittests_handleException = report
  Check.isTrue(ok, tostring(stuck))
  Check.equal(stuck, false, "the dialog ran its steps")
  return told
end

-- Save Workspace As with the name typed into its box, as a user picks it; the alerts it showed.
local function saveWorkspaceAsNamed(name)
  local asked, alerts = false, {}
  Harness.respond(function(d)
    if d.kind == "input" then
      asked = true
      return name
    elseif d.kind == "alert" then
      alerts[#alerts + 1] = tostring(d.message)
      return 0
    end
  end)
  MainWindow.post(saveWorkspaceAs)
  Check.isTrue(Waiting.on(function() return asked end), "the command asked for a name")
  Harness.pump()
  return alerts
end

local function stored()
  return {PeliscaApp.telemetryConfig:getPassword(), PeliscaApp.preferences:get("General.dataLimit"),
    MainWindow.exists(configFolder() .. "/Workspaces/Saved/Kept.json"),
    MainWindow.exists(configFolder() .. "/Workspaces/Saved/Lost.json")}
end

return {
  {
    name = "settings and a workspace stored while the configuration folder takes them",
    run = function()
      local old = "Old" .. token()
      Check.same(preferencesOk(old, 3), {}, "nothing told")
      Check.same(saveWorkspaceAsNamed("Kept"), {}, "nothing told")
      Check.same(stored(), {old, 3, true, false})
    end,
  },
  {
    name = "OK in Preferences and Save Workspace As on an unwritable configuration folder are told once each",
    run = function()
      local reason = os.getenv("UNWRITABLE_CONFIG_REASON")
      local new = "New" .. token()
      local told = preferencesOk(new, 5)
      Check.equal(#told, 1, "one alert for OK: " .. table.concat(told, " | "))
      local settings = string.format("\"%s/Settings.json\" could not be saved: %s.", configFolder(), reason)
      Check.isTrue(told[1]:find(settings, 1, true), "names the settings file and the reason: " .. told[1])
      Check.same({PeliscaApp.telemetryConfig:getPassword(), PeliscaApp.preferences:get("General.dataLimit")}, {new, 5},
        "the change applies in this start")

      local alerts = saveWorkspaceAsNamed("Lost")
      Check.same(alerts, {string.format("\"%s/Workspaces/Saved/Lost.json\" could not be saved: %s.", configFolder(),
        reason)}, "one alert for Save Workspace As")
      Check.equal(MainWindow.exists(configFolder() .. "/Workspaces/Saved/Lost.json"), false, "no workspace listed")
    end,
  },
  {
    name = "the next start on the unwritable folder reads the settings stored before",
    run = function()
      Check.same(stored(), {"Old" .. token(), 3, true, false})
    end,
  },
}
