-- The Harness of the program's test runs: input reaching a panel of the main window, waits that let the idle
-- listeners run, modal dialogs driven from their timers and the answers given to alerts and file dialogs.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Workspace = require "qellua.qelWorkspace"
local TabPanel = require "qellua.qelTabPanel"
local qc = require "qellua.qelcontrols"
local Keyboard = require "qelui.Keyboard"
require "qelui.MouseEvent"
require "qelui.KeyboardEvent"
local RectF32 = require "vellam.RectF32"
local Alert = require "qellua.uisupport.Alert"
require "qellua.qelOSFileDialogToolkit"

local dialogs = qelOSFileDialogToolkit

-- A panel of the main window that keeps what its mouse and its button's keys received.
local target = nil

local function targetPanel()
  if target then
    return target
  end
  Workspace.RegisterTabCreator("harnessTarget", "Target", function(handle)
    local made = {handle = handle, mouse = {}, keys = {}}
    handle:bindQelOperation(TabPanel.uiMouseEvent, function(event)
      made.mouse[#made.mouse + 1] = {event.action, event.position.x, event.position.y, event.modKey}
      return true
    end)
    made.button = qc.NewTextButton()
    handle:ChildPushBack(made.button)
    made.button:UI_SetLocalRectF(RectF32.new(0, 0, 40, 20))
    made.button:BindQelOperation("uiKeyboardEvent", function(_, event)
      if event.action == 0 then
        made.keys[#made.keys + 1] = {event.character, event.modKey}
      end
      return true
    end)
    target = made
  end)
  Workspace.CreateTab("harnessTarget")
  Check.isTrue(Waiting.on(function() return target end), "the panel was made")
  return target
end

return {
  {
    name = "clicks and keys reach a panel of the main window with their modifiers",
    cases = {
      {name = "none", mods = 0},
      {name = "shift", mods = Keyboard.modkey_SHIFT},
      {name = "control and alt", mods = Keyboard.modkey_CMD + Keyboard.modkey_OPTION},
    },
    run = function(case)
      local panel = targetPanel()
      panel.mouse, panel.keys = {}, {}
      Harness.pump()
      Check.isTrue(Harness.click(panel.handle:GetAsNode(), 60, 50, case.mods), "the panel is in a window")
      Check.same(panel.mouse, {{0, 60, 50, case.mods}, {1, 60, 50, case.mods}})
      Check.isTrue(panel.button:UI_GainKeyboardFocus(0), "the button took the focus")
      Check.isTrue(Harness.key("q", case.mods), "a window took the key")
      Check.same(panel.keys, {{string.byte("q"), case.mods}})
    end,
  },
  {
    name = "a test waiting a second sees the idle listeners called on every tick meanwhile",
    run = function()
      local calls = 0
      local function count()
        calls = calls + 1
      end
      table.insert(PeliscaApp.idleListeners, count)
      local started = Harness.now()
      Harness.pump(1)
      local waited = Harness.now() - started
      for i, listener in ipairs(PeliscaApp.idleListeners) do
        if listener == count then
          table.remove(PeliscaApp.idleListeners, i)
        end
      end
      Check.isTrue(waited >= 1, "waited " .. waited .. " s")
      -- One tick each 100 ms; a loaded machine delays ticks but never calls a listener twice in one.
      Check.isTrue(calls >= 8 and calls <= math.ceil(waited * 10) + 1, calls .. " calls in " .. waited .. " s")
    end,
  },
  {
    name = "run ends at quit from a listener, or at its time",
    run = function()
      local function quitter()
        Harness.quit()
      end
      table.insert(PeliscaApp.idleListeners, quitter)
      Check.equal(Harness.run(30), true)
      table.remove(PeliscaApp.idleListeners)
      Check.equal(Harness.run(0.2), false)
    end,
  },
  {
    name = "a modal dialog opened by a test closes from its own timer",
    run = function()
      local dialog = qc.NewDialog(Harness.supplier(), "Harness", {x = 100, y = 100}, {x = 240, y = 120}, nil)
      local taken, stuck = Waiting.modal(function(tick)
        local id = dialog:InstallTimer(0.03, tick)
        return function() dialog:RemoveTimer(id) end
      end, {function() Check.isTrue(Harness.key("Return")) end}, function() dialog:RunModal() end,
        function() dialog:DefaultCloseCancel() end)
      Check.same({taken, stuck, dialog:GetResponse()}, {1, false, 1})
    end,
  },
  {
    name = "without a responder alerts get their default button and file dialogs are cancelled",
    cases = {
      {name = "OK", show = function() return Alert.Show(0, Alert.IconStop, "Harness", "plain") end, answer = {0}},
      {name = "Yes/No", show = function() return Alert.Show(4, Alert.IconQuestion, "Harness", "asked") end,
       answer = {4}},
      {name = "open", show = function() return dialogs.doOpenFileDialog({windowTitle = "Open"}) end,
       answer = {false}},
    },
    run = function(case)
      Check.same({case.show()}, case.answer)
    end,
  },
  {
    name = "a responder answers a file dialog the program opens, for that test only",
    run = function()
      local asked = nil
      Harness.respond(function(d)
        asked = d.kind .. " " .. d.title
        return "/tmp/chosen.trace"
      end)
      Check.same({dialogs.doOpenFileDialog({windowTitle = "Open Run"})}, {true, {"/tmp/chosen.trace"}})
      Check.equal(asked, "open Open Run")
    end,
  },
}
