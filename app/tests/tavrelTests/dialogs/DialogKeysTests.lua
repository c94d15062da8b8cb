-- Return in a dialog presses its default button, so that it does what a click on it does (checks, stores, connects,
-- selects, logs); Escape cancels and does none of it. Each dialog is opened by its command and driven by keys alone.
-- A connection that fails after Return in the browser connection dialog is told with the address it tried.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local FindFixture = require "dialogs.FindFixture"
local Support = require "dialogs.Support"
local MainWindow = require "mainwindow.Support"
local qc = require "qellua.qelcontrols"

local ids = require("commands.AppCmdAttachment").commandIDs
local commandModifier = 4

-- Replaces the text of the field that has the keys, as a user selects it all and types.
local function typeOver(text)
  Check.isTrue(Harness.key("a", commandModifier), "Ctrl+A")
  Check.isTrue(Harness.type(text), "typed " .. text)
end

-- Watches what the module's entry shows: shown.object (the entry's first argument), shown.dialog (the toolkit dialog
-- made) and shown.ended once the entry returned; the function that stops watching.
local function watch(module, entry)
  local Module, newDialog = require(module), qc.NewDialog
  local original, shown = Module[entry], {}
  qc.NewDialog = function(...)
    shown.dialog = newDialog(...)
    return shown.dialog
  end
  Module[entry] = function(...)
    shown.object = ...
    local done, problem = pcall(original, ...)
    shown.ended = true
    if not done then
      error(problem, 0)
    end
  end
  return shown, function()
    Module[entry], qc.NewDialog = original, newDialog
  end
end

-- Runs body as pcall does, but in a coroutine of its own whose waits are passed on to the case's: pcall cannot be
-- left by the yield of a wait.
local function protected(body)
  local inner = coroutine.create(body)
  local done, problem = coroutine.resume(inner)
  while done and coroutine.status(inner) ~= "dead" do
    coroutine.yield()
    done, problem = coroutine.resume(inner)
  end
  return done, problem
end

local dialogs = {
  {
    name = "Preferences", command = ids.EDIT_PREFERENCES, module = "commands.PreferencesDialog", entry = "showDialog",
    setUp = function()
      local preferences = PeliscaApp.preferences
      local before = preferences:get("General.dataLimit")
      preferences:set("General.dataLimit", 10)
      preferences:set("PreferencesDialog.lastPanelState", 0)
      Support.listenOnAFreePort()
      return {tearDown = function()
        preferences:set("General.dataLimit", before)
        Support.restoreListening()
      end}
    end,
    enter = function(shown)
      -- Tab from the first field to "Limit each session file to", as a user moves by keys.
      local field = shown.object.txtDataLimit
      Check.isTrue(Waiting.on(function() return shown.object.txtPassword:UI_HasKeyboardFocus(true) end),
        "the first field has the keys")
      for _ = 1, 10 do
        if field:UI_HasKeyboardFocus(true) then
          break
        end
        Check.isTrue(Harness.key("Tab"), "Tab")
        Harness.pump()
      end
      Check.isTrue(field:UI_HasKeyboardFocus(true), "\"Limit each session file to\" has the keys")
      typeOver("3.25")
    end,
    done = function() return PeliscaApp.preferences:get("General.dataLimit") == 3.25 end,
  },
  {
    name = "browser connection", command = ids.DEBUG_OPEN_HTML_SESSION, module = "commands.OpenHTMLDialog",
    entry = "showDialog",
    setUp = function()
      local port, stop = Support.servePages([[
        [{"title": "Nerval", "url": "http://a.example/", "webSocketDebuggerUrl": "ws://localhost:9222/devtools/page/1"}]
      ]])
      local preferences, telemetry = PeliscaApp.preferences, Telemetry.openWebkit
      local before = preferences:get("HTML.targetPort")
      preferences:set("HTML.targetPort", port)
      local context = {opened = {}}
      Telemetry.openWebkit = function(...) context.opened[#context.opened + 1] = {...} end
      context.tearDown = function()
        Telemetry.openWebkit = telemetry
        preferences:set("HTML.targetPort", before)
        stop()
      end
      return context
    end,
    enter = function(shown)
      Check.isTrue(Waiting.on(function() return #shown.object.availableConnections == 1 end), "the page is listed")
      Check.isTrue(Harness.click(shown.object.treeDisplay, 30, 8), "clicked the page")
    end,
    done = function(context)
      return #context.opened == 1 and context.opened[1][1] == "ws://localhost:9222/devtools/page/1"
    end,
  },
  {
    name = "Go to Frame", command = ids.SEARCH_GO_TO, module = "commands.GoToFrameDialog", entry = "showDialog",
    setUp = function()
      local run = FindFixture.run()
      run.navigationState:setSelection(1, 1)
      return {run = run}
    end,
    enter = function() typeOver("6") end,
    done = function(context)
      local navigation = context.run.navigationState
      return navigation.selectionStart == 6 and navigation.selectionEnd == 6
    end,
  },
  {
    name = "Mark", command = ids.EDIT_MARK, module = "commands.MarkDialog", entry = "mark",
    setUp = function(key)
      FindFixture.run()
      return {text = "marked with " .. key}
    end,
    enter = function(_, context) Check.isTrue(Harness.type(context.text), "typed") end,
    done = function(context) return MainWindow.logged(": " .. context.text) end,
  },
}

local cases = {}
for _, dialog in ipairs(dialogs) do
  for _, key in ipairs({"Return", "Escape"}) do
    cases[#cases + 1] = {name = dialog.name .. ", " .. key, dialog = dialog, key = key}
  end
end

return {
  {
    name = "the browser connection dialog's Return to a page whose debugger does not answer tells the address",
    run = function()
      local address = string.format("ws://127.0.0.1:%d/devtools/page/1", Support.freePort())
      local port, stop = Support.servePages(string.format(
        '[{"title": "Nerval", "url": "http://a.example/", "webSocketDebuggerUrl": "%s"}]', address))
      local preferences = PeliscaApp.preferences
      local before = preferences:get("HTML.targetPort")
      preferences:set("HTML.targetPort", port)
      local told, handle = {}, Unittests_handleException
      Unittests_handleException = function(message)
        told[#told + 1] = message
      end
      local shown, unwatch = watch("commands.OpenHTMLDialog", "showDialog")
      local done, problem = protected(function()
        MainWindow.post(ids.DEBUG_OPEN_HTML_SESSION)
        Check.isTrue(Waiting.on(function() return shown.dialog end), "the dialog opened")
        Check.isTrue(Waiting.on(function() return #shown.object.availableConnections == 1 end), "the page is listed")
        Check.isTrue(Harness.click(shown.object.treeDisplay, 30, 8), "clicked the page")
        Check.isTrue(Harness.key("Return"), "Return")
        Check.isTrue(Waiting.on(function() return shown.ended end), "Return ended the dialog")
        Check.isTrue(Waiting.on(function() return #told > 0 end), "the failed connection was told")
        Check.equal(#told, 1, "one message")
        Check.isTrue(told[1]:find(address, 1, true) ~= nil, "the message names " .. address .. ": " .. told[1])
      end)
      if shown.dialog and not shown.ended then
        shown.dialog:DefaultCloseCancel()
      end
      unwatch()
      Unittests_handleException = handle
      preferences:set("HTML.targetPort", before)
      stop()
      if not done then
        error(problem, 0)
      end
    end,
  },
  {
    name = "Return does what the default button does, Escape cancels",
    cases = cases,
    run = function(case)
      local dialog, pressesOk = case.dialog, case.key == "Return"
      local context = dialog.setUp(case.key)
      local shown, unwatch = watch(dialog.module, dialog.entry)
      local done, problem = protected(function()
        MainWindow.post(dialog.command)
        Check.isTrue(Waiting.on(function() return shown.dialog end), "the dialog opened")
        dialog.enter(shown, context)
        Check.isTrue(Harness.key(case.key), case.key)
        Check.isTrue(Waiting.on(function() return shown.ended end), case.key .. " ended the dialog")
        Check.equal(shown.dialog:GetResponse(), pressesOk and 1 or 0, "the response")
        if pressesOk then
          Check.isTrue(Waiting.on(function() return dialog.done(context) end), "done as by OK")
        else
          Check.equal(dialog.done(context), false, "nothing of OK done")
        end
      end)
      if shown.dialog and not shown.ended then
        shown.dialog:DefaultCloseCancel()
      end
      unwatch()
      if context.tearDown then
        context.tearDown()
      end
      if not done then
        error(problem, 0)
      end
    end,
  },
}
