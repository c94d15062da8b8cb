-- The Preferences dialog run modally in the program, driven a step a timer tick: the password filter, listening
-- restarted only for a new port or discoverability (a runtime then connects to the new port), limits in bytes, OK
-- after a valid port only after a delay, Restore Defaults with Cancel, the page remembered, the beta page's picture.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local PreferencesDialog = require "commands.PreferencesDialog"
local Support = require "dialogs.Support"

local folder = os.getenv("TMPDIR") or "/tmp"

-- Runs a new dialog modally, opened on the page, one step (a function of the dialog object) a tick; returns the
-- dialog object, its response and whether the run got stuck.
local function runDialog(steps, panelIndex)
  local dialog = PreferencesDialog:new()
  dialog:initialize(panelIndex)
  local stuck = Support.runModal(dialog, steps)
  return dialog, dialog.dialog:GetResponse(), stuck
end

local function ok(dialog)
  dialog:handleOk()
end

local function cancel(dialog)
  dialog.dialog:DefaultCloseCancel()
end

-- Calls of the capture side's listening and limit functions made while f runs, by name.
local function recordingTelemetry(f)
  local names, passOn = {"stopListening", "startListening", "setDataLimit", "setMemoryLimit"}, {}
  for _, name in ipairs(names) do
    passOn[name] = true
  end
  return Support.recording(Telemetry, names, f, passOn)
end

-- The calls of the function in order, each {name, arguments...}.
local function callsNamed(calls, name)
  local found = {}
  for i, call in ipairs(calls[name]) do
    found[i] = {name, unpack(call)}
  end
  return found
end

-- Whether a connection to the port is taken, as a runtime would open it.
local function connects(port)
  return os.execute(string.format([[python3 -c 'import socket
socket.create_connection(("127.0.0.1", %d), timeout=2).close()' 2>/dev/null]], port)) == 0
end

-- Runs f while the program listens on a configured port of its own rather than on the test run's any free port
-- (unless anyPort is set).
local function withListeningPort(f, anyPort)
  if not anyPort then
    Support.listenOnAFreePort()
  end
  local ok, problem = Harness.protected(f)
  Support.restoreListening()
  if not ok then
    error(problem, 0)
  end
end

return {
  {
    name = "typed into the password field, only letters and digits stay, hidden as they are typed",
    run = function()
      local typed
      runDialog({
        function(d) return d.txtPassword:UI_GainKeyboardFocus(0) end,
        function() return Harness.type("ab c-1!.x_2") end,
        function(d)
          typed = d.txtPassword:GetStringValue()
          Check.isTrue(Harness.grab(folder .. "/preferences-general.png", d.dialog:GetContainer()), "grabbed")
        end,
        cancel,
      })
      Check.equal(typed, "abc1x2")
    end,
  },
  {
    name = "listening restarts for a new port or discoverability, not for a new password alone",
    cases = {
      {name = "password only", change = function(d) d.txtPassword:SetStringValue("Secret12") end, restarts = 0},
      {name = "new port", newPort = true, restarts = 1},
      {name = "discoverability", change = function(d) d.enableNetService:SetChecked(false) end, restarts = 1},
      -- The port the system chose is shown, kept and not stored.
      {name = "discoverability while listening on any free port", anyPort = true,
       change = function(d) d.enableNetService:SetChecked(false) end, restarts = 1},
    },
    run = function(case)
      withListeningPort(function()
        local listening = Telemetry.listeningPort()
        local port = case.newPort and Support.freePort()
        local calls = recordingTelemetry(function()
          local _, response, stuck = runDialog({
            function(d)
              if port then
                d.txtPortNumber:SetIntValue(port)
              else
                case.change(d)
              end
            end,
            function(d) return d.okButton:GetEnabled() end,
            ok,
          })
          Check.same({response, stuck}, {1, false})
        end)
        Check.equal(#callsNamed(calls, "stopListening"), case.restarts, "stops")
        Check.equal(#callsNamed(calls, "startListening"), case.restarts, "starts")
        if port then
          Check.same(callsNamed(calls, "startListening")[1], {"startListening", port, true})
          Check.equal(PeliscaApp.telemetryConfig:getPort(), port)
          Check.isTrue(Waiting.on(function() return connects(port) end), "a runtime connects to the new port")
        end
        if case.name == "password only" then
          Check.equal(PeliscaApp.telemetryConfig:getPassword(), "Secret12")
        end
        if case.anyPort then
          Check.same(callsNamed(calls, "startListening")[1], {"startListening", listening, false})
          Check.equal(Telemetry.listeningPort(), listening, "the listener stays on its port")
          Check.equal(PeliscaApp.telemetryConfig:getPort(), 0, "the port of PELISCA_PORT still stands: none stored")
        end
      end, case.anyPort)
    end,
  },
  {
    name = "the limits go to the capture side in bytes",
    run = function()
      local preferences = PeliscaApp.preferences
      local data, memory = preferences:get("General.dataLimit"), preferences:get("General.memoryLimit")
      local calls
      withListeningPort(function()
        calls = recordingTelemetry(function()
          runDialog({function(d)
            d.txtDataLimit:SetValue(1.5)
            d.txtMemoryLimit:SetValue(0.25)
          end, ok})
        end)
      end)
      Check.same({callsNamed(calls, "stopListening"), callsNamed(calls, "startListening")}, {{}, {}},
        "the limits alone do not restart listening")
      Check.same(callsNamed(calls, "setDataLimit"), {{"setDataLimit", 1610612736}})
      Check.same(callsNamed(calls, "setMemoryLimit"), {{"setMemoryLimit", 268435456}})
      Check.same({preferences:get("General.dataLimit"), preferences:get("General.memoryLimit")}, {1.5, 0.25})
      preferences:set("General.dataLimit", data)
      preferences:set("General.memoryLimit", memory)
    end,
  },
  {
    name = "an invalid port disables OK at once; a valid one enables it again only after the delay",
    run = function()
      local states = {}
      local function focusPort(d)
        d.txtPortNumber:UI_GainKeyboardFocus(0)
        d.txtPortNumber:SelectAll()
      end
      -- The states right after typing, before the event loop runs again.
      local function typePort(text)
        return function(d)
          Check.isTrue(Harness.type(text), "typed")
          states[#states + 1] = {d.txtPortNumber:GetStringValue(), d.okButton:GetEnabled(), d.updateButtonTimer ~= nil}
        end
      end
      local _, response = runDialog({
        focusPort, typePort("80"), function(d) d:handleOk() end,
        focusPort, typePort("8000"),
        function(d) return d.okButton:GetEnabled() end,
        cancel,
      })
      Check.same(states, {{"80", false, false}, {"8000", false, true}})
      Check.equal(response, 0, "OK did nothing while disabled")
    end,
  },
  {
    name = "Restore Defaults puts the defaults into the controls only; Cancel then keeps every setting",
    run = function()
      local preferences, config = PeliscaApp.preferences, PeliscaApp.telemetryConfig
      local keys = {"Workers.enabled", "HTMLExport.enabled", "General.dataLimit", "General.memoryLimit",
        "Quelt3dProgramEditor.vertexComponents", "Telemetry.enableNetService"}
      preferences:set("Workers.enabled", true)
      preferences:set("General.dataLimit", 3)
      preferences:set("Quelt3dProgramEditor.vertexComponents", "rgba")
      local function snapshot()
        local values = {config:getPort(), config:getPassword()}
        for _, key in ipairs(keys) do
          values[#values + 1] = preferences:get(key)
        end
        return values
      end
      local before = snapshot()
      local shown
      runDialog({
        function(d) Harness.click(d.restoreDefaultsButton, 5, 5) end,
        function(d)
          shown = {d.txtPortNumber:GetIntValue(), d.enableWorkers:IsChecked(), tonumber(d.txtDataLimit:GetValue()),
            d.vertexComponents:GetValueString()}
        end,
        cancel,
      })
      Check.same(shown, {7934, false, 10, "xyzw"})
      Check.same(snapshot(), before)
      preferences:set("Workers.enabled", false)
      preferences:set("General.dataLimit", 10)
      preferences:set("Quelt3dProgramEditor.vertexComponents", "xyzw")
    end,
  },
  {
    name = "the Beta Features page shows its picture where it lays it out",
    run = function()
      local path, area = folder .. "/preferences-beta-picture.png", nil
      runDialog({
        function(d)
          local image = d.betaImage
          area = image:UI_LocalToGlobalRectF(image:UI_GetLocalRectF())
          Check.isTrue(Harness.grab(path, d.dialog:GetContainer()), "grabbed")
        end,
        cancel,
      }, 2)
      Check.isTrue(area ~= nil and area.width > 0 and area.height > 0, "the picture has its place")
      -- The share of the place's pixels that differ from the colour most of them have: a blank place has none.
      local w, _, pixels = Support.pngPixels(path)
      local counts, total = {}, 0
      for y = math.floor(area.top), math.floor(area.top + area.height) - 1 do
        for x = math.floor(area.left), math.floor(area.left + area.width) - 1 do
          local pixel = pixels[y * w + x + 1]
          local key = table.concat(pixel, ",")
          counts[key] = (counts[key] or 0) + 1
          total = total + 1
        end
      end
      local most = 0
      for _, count in pairs(counts) do
        most = math.max(most, count)
      end
      Check.isTrue(total > 0 and (total - most) / total > 0.1,
        string.format("%d of %d pixels drawn", total - most, total))
    end,
  },
  {
    name = "the page shown, the first one too, is remembered across openings, a clicked tab even when cancelled",
    run = function()
      local first = runDialog({cancel}, 1)
      Check.equal(first.panelState, 1)
      Check.equal(first.vertexComponents:UI_IsShown(), true)
      Check.equal(first.txtPortNumber:UI_IsShown(), false)
      local second = runDialog({
        function(d) d:handleTabClick(d.tabWell.kTabItemAction_Click, 2) end,
        function(d)
          Check.isTrue(Harness.grab(folder .. "/preferences-beta.png", d.dialog:GetContainer()), "grabbed")
        end,
        cancel,
      })
      Check.equal(second.panelState, 2)
      local third = runDialog({function(d) d:handleTabClick(d.tabWell.kTabItemAction_Click, 0) end, cancel})
      Check.equal(third.enableHTMLExport:UI_IsShown(), false, "the first page replaced the third")
      Check.equal(PeliscaApp.preferences:get(PreferencesDialog.lastPanelKey), 0)
      local fourth = runDialog({cancel})
      Check.equal(fourth.panelState, 0)
      Check.equal(fourth.txtPortNumber:UI_IsShown(), true)
    end,
  },
}
