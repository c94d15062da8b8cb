-- Preferences kept across a restart of the program: starts.sh runs the first case in one start and the second in the
-- next, with one HOME and one DIALOGS_RESTART_TOKEN; DIALOGS_RESTART_END=abrupt ends the first start at once, as a
-- crash would, without the program's shutdown. Without the token both skip.
local Check = require "tests.Check"
local PreferencesDialog = require "commands.PreferencesDialog"
local Support = require "dialogs.Support"

local function token()
  local value = os.getenv("DIALOGS_RESTART_TOKEN")
  if not value then
    Check.skip("runs in two starts of the program through starts.sh")
  end
  return value
end

-- The password a token gives: its letters and digits, as the field keeps them.
local function password(value)
  return "Pw" .. value:gsub("[^%w]", "")
end

-- The listening address kept in the profiler's own configuration file.
local function storedAddress()
  local path = (General.getTelemetryConfigFilePaths(false) or {})[1]
  local text = path and require("qellua.filesupport.FileUtils").ReadFile_String(path, 10000)
  return text and text:match("TelemetryAddress = ([^\r\n]*)")
end

return {
  {
    name = "a password and a setting made with localhost telemetry on, before a restart",
    run = function()
      local typed = password(token())
      local config = PeliscaApp.telemetryConfig
      Check.equal(config:getLocalhostTelemetryEnabled(), true)
      Check.equal(config:getPassword(), "", "a fresh HOME")
      -- Started on any free port (PELISCA_PORT=0), with starts.sh holding the field's least port, 1024, where it can.
      local listening = Telemetry.listeningPort()
      Check.isTrue(listening, "the program listens")
      local dialog = PreferencesDialog:new()
      dialog:initialize(0)
      local shown
      local stuck = Support.runModal(dialog, {
        function(d)
          shown = d.txtPortNumber:GetIntValue()
          d.txtPassword:SetStringValue(typed)
        end,
        function(d) d:handleOk() end,
      })
      Check.equal(stuck, false, "the dialog ran its steps")
      Check.equal(shown, listening, "the port field shows the port listened on")
      Check.equal(Telemetry.listeningPort(), listening, "OK with the port left alone keeps the listener where it is")
      Check.equal(storedAddress(), "localhost:" .. PeliscaApp.preferences.defaultPortNumber, "no port was stored")
      config:setEnabled("CPUCapture", true)
      Check.equal(config:getPassword(), typed)
      if os.getenv("DIALOGS_RESTART_END") == "abrupt" then
        os.exit(0)
      end
    end,
  },
  {
    name = "the password and the setting read after a restart",
    run = function()
      local config = PeliscaApp.telemetryConfig
      Check.same({config:getPassword(), config:getEnabled("CPUCapture")}, {password(token()), true})
    end,
  },
}
