-- Return in a dialog presses the push button that has the keys, else its default button, so that it does what a click
-- on it does (checks, stores, connects, selects, logs); Escape cancels and does none of it. The first field has the
-- keys with its text selected. The main window's shortcuts
-- do nothing while a dialog runs. Each dialog is opened by its command and driven by keys alone. A connection that
-- fails after Return in the browser connection dialog is told with the address it tried.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local FindDialog = require "commands.FindDialog"
local FindFixture = require "dialogs.FindFixture"
local Support = require "dialogs.Support"
local MainWindow = require "mainwindow.Support"
local qc = require "qellua.qelcontrols"

local ids = require("commands.AppCmdAttachment").commandIDs
local commandModifier = 4
local folder = os.getenv("TMPDIR") or "/tmp"

-- Replaces the text of the field that has the keys, as a user selects it all and types.
local function typeOver(text)
  Check.isTrue(Harness.key("a", commandModifier), "Ctrl+A")
  Check.isTrue(Harness.type(text), "typed " .. text)
end

-- Moves the keys by Tab, as a user does, until the control has them.
local function tabTo(control, name)
  for _ = 1, 12 do
    if control:UI_HasKeyboardFocus(true) then
      break
    end
    Check.isTrue(Harness.key("Tab"), "Tab")
    Harness.pump()
  end
  Check.isTrue(control:UI_HasKeyboardFocus(true), name .. " has the keys")
end

-- Ends a dialog soon: one opened while another runs must not hold the case in its modal loop.
local function endSoon(dialog)
  local timer
  timer = dialog:InstallTimer(0.2, function()
    dialog:RemoveTimer(timer)
    dialog:DefaultCloseCancel()
  end)
end

-- Watches what the module's entry shows: shown.object (the first entry's first argument), shown.dialog (the first
-- toolkit dialog made), shown.dialogs (every one made; those after the first are ended soon) and shown.ended once the
-- first entry returned; the function that stops watching.
local function watch(module, entry)
  local Module, newDialog = require(module), qc.NewDialog
  local original, shown = Module[entry], {dialogs = {}}
  qc.NewDialog = function(...)
    local dialog = newDialog(...)
    shown.dialogs[#shown.dialogs + 1] = dialog
    if shown.dialog then
      endSoon(dialog)
    end
    shown.dialog = shown.dialog or dialog
    return dialog
  end
  Module[entry] = function(...)
    local first = shown.object == nil
    shown.object = shown.object or ...
    local done, problem = pcall(original, ...)
    shown.ended = shown.ended or first
    if not done then
      error(problem, 0)
    end
  end
  return shown, function()
    Module[entry], qc.NewDialog = original, newDialog
  end
end

local dialogs = {
  {
    name = "Preferences", command = ids.EDIT_PREFERENCES, module = "commands.PreferencesDialog", entry = "showDialog",
    setUp = function()
      local preferences = PeliscaApp.preferences
      local before = preferences:get("General.dataLimit")
      preferences:set("General.dataLimit", 4)
      preferences:set("PreferencesDialog.lastPanelState", 0)
      Support.listenOnAFreePort()
      return {tearDown = function()
        preferences:set("General.dataLimit", before)
        Support.restoreListening()
      end}
    end,
    firstField = function(object) return object.txtPassword end, typed = "nerval",
    enter = function(shown)
      -- Tab from the first field to "Limit each session file to", as a user moves by keys.
      tabTo(shown.object.txtDataLimit, "\"Limit each session file to\"")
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
    firstField = function(object) return object.portNumber end, typed = "9222",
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
    firstField = function(object) return object.frameText end, typed = "6",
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

local byName = {}
for _, dialog in ipairs(dialogs) do
  byName[dialog.name] = dialog
end

-- Opens the dialog by its command as a user does and runs body(shown, context) while it runs, once its first field
-- (when it names one) has the keys; the dialog is cancelled after the body when it still runs.
local function withDialog(dialog, body, setUpArgument)
  local context = dialog.setUp(setUpArgument)
  local shown, unwatch = watch(dialog.module, dialog.entry)
  local done, problem = Harness.protected(function()
    MainWindow.post(dialog.command)
    Check.isTrue(Waiting.on(function() return shown.dialog end), "the dialog opened")
    if dialog.firstField then
      Check.isTrue(Waiting.on(function() return dialog.firstField(shown.object):UI_HasKeyboardFocus(true) end),
        "the first field has the keys")
    end
    body(shown, context)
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
end

-- Waits for the dialog to end; checks its response.
local function checkEnded(shown, response, how)
  Check.isTrue(Waiting.on(function() return shown.ended end), how .. " ended the dialog")
  Check.equal(shown.dialog:GetResponse(), response, "the response")
end

local cases = {}
for _, dialog in ipairs(dialogs) do
  for _, key in ipairs({"Return", "Escape"}) do
    cases[#cases + 1] = {name = dialog.name .. ", " .. key, dialog = dialog, key = key}
  end
end

-- A choice from the popup's menu, by a click on it, on the Quelt3D page: the popup keeps the keys.
local function chooseFromPopup(object, popup)
  object:handleTabClick(object.tabWell.kTabItemAction_Click, 1)
  Harness.respond(function(request)
    return request.kind == "popup" and request.items[2].id or nil
  end)
  Check.isTrue(Harness.click(popup, 10, 10), "clicked the popup")
  Check.isTrue(Waiting.on(function() return popup:GetValueString() == "rgba" end), "chose an item")
  Check.isTrue(popup:UI_HasKeyboardFocus(true), "the popup has the keys")
end

-- Return on a control that has the keys: what a click on that push button does; on a popup, what the default button
-- does.
local focusedButtonCases = {
  {name = "Preferences, Cancel", dialog = byName.Preferences, button = "cancelButton", response = 0},
  {name = "Preferences, Restore Defaults", dialog = byName.Preferences, button = "restoreDefaultsButton",
   restored = function(object) return object.txtDataLimit:GetStringValue() == "10.000" end},
  {name = "Go to Frame, Cancel", dialog = byName["Go to Frame"], button = "cancelButton", response = 0},
  {name = "Go to Frame, OK", dialog = byName["Go to Frame"], button = "okButton", response = 1},
  {name = "Preferences, a popup after a choice", dialog = byName.Preferences, button = "vertexComponents", response = 1,
   reach = chooseFromPopup},
}

local firstFieldCases = {}
for _, dialog in ipairs(dialogs) do
  if dialog.firstField then
    firstFieldCases[#firstFieldCases + 1] = {name = dialog.name, dialog = dialog}
  end
end

-- Shortcuts of the main window typed into a dialog: Go to Frame and Open would open a window over it, Find the bar
-- behind it, Close would close the run it stands on.
local shortcuts = {
  {name = "Ctrl+L (Go to Frame)", key = "l"},
  {name = "Ctrl+O (Open)", key = "o"},
  {name = "Ctrl+F (Find)", key = "f"},
  {name = "Ctrl+W (Close)", key = "w"},
}
local shortcutCases = {}
for _, name in ipairs({"Go to Frame", "Preferences"}) do
  for _, shortcut in ipairs(shortcuts) do
    shortcutCases[#shortcutCases + 1] = {name = name .. ", " .. shortcut.name, dialog = byName[name],
      key = shortcut.key}
  end
end

-- Go to Frame over a run of 800 frames with frame 5 selected.
local goToFrameInLongRun = setmetatable({setUp = function()
  local run = FindFixture.run(800)
  run.navigationState:setSelection(5, 5)
  return {run = run}
end}, {__index = byName["Go to Frame"]})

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
      local done, problem = Harness.protected(function()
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
      withDialog(dialog, function(shown, context)
        dialog.enter(shown, context)
        Check.isTrue(Harness.key(case.key), case.key)
        checkEnded(shown, pressesOk and 1 or 0, case.key)
        if pressesOk then
          Check.isTrue(Waiting.on(function() return dialog.done(context) end), "done as by OK")
        else
          Check.equal(dialog.done(context), false, "nothing of OK done")
        end
      end, case.key)
    end,
  },
  {
    name = "Return presses the push button that has the keys, else the default one",
    cases = focusedButtonCases,
    run = function(case)
      local dialog = case.dialog
      withDialog(dialog, function(shown, context)
        dialog.enter(shown, context)
        local button = shown.object[case.button]
        if case.reach then
          case.reach(shown.object, button)
        else
          tabTo(button, case.button)
        end
        Check.isTrue(Harness.grab(folder .. "/focused-" .. case.button .. ".png", shown.dialog:GetContainer()),
          "grabbed")
        Check.isTrue(Harness.key("Return"), "Return")
        if case.restored then
          Check.isTrue(Waiting.on(function() return case.restored(shown.object) end), "the defaults are shown")
          Check.equal(shown.ended, nil, "the dialog still runs")
          Check.equal(dialog.done(context), false, "nothing stored")
          return
        end
        checkEnded(shown, case.response, "Return")
        if case.response == 1 then
          Check.isTrue(Waiting.on(function() return dialog.done(context) end), "done as by OK")
        else
          Check.equal(dialog.done(context), false, "nothing of OK done")
        end
      end)
    end,
  },
  {
    name = "the first field has the keys with its text selected: typing replaces it",
    cases = firstFieldCases,
    run = function(case)
      withDialog(case.dialog, function(shown)
        Check.isTrue(Harness.type(case.dialog.typed), "typed")
        Check.equal(case.dialog.firstField(shown.object):GetStringValue(), case.dialog.typed, "the field's text")
      end)
    end,
  },
  {
    name = "the main window's shortcuts do nothing in a dialog, which still answers",
    cases = shortcutCases,
    run = function(case)
      local dialog = case.dialog
      FindFixture.run()
      FindDialog.show(false)
      local asked = {}
      Harness.respond(function(request) asked[#asked + 1] = request.kind end)
      withDialog(dialog, function(shown, context)
        local run = PeliscaApp.runManager:currentRun()
        Check.isTrue(Harness.key(case.key, commandModifier), "the shortcut")
        Harness.pump()
        Check.equal(#shown.dialogs, 1, "dialogs made")
        Check.same(asked, {}, "dialogs asked for")
        Check.isTrue(not FindDialog.isShown(), "the find bar stays closed")
        Check.isTrue(PeliscaApp.runManager:currentRun() == run, "the run behind the dialog is still current")
        dialog.enter(shown, context)
        Check.isTrue(Harness.key("Return"), "Return")
        checkEnded(shown, 1, "Return")
        Check.isTrue(Waiting.on(function() return dialog.done(context) end), "done as by OK")
      end)
    end,
  },
  {
    name = "Go to Frame by keys: the number typed replaces the field's, one out of range shows the error state",
    cases = {
      {name = "a frame", typed = "777", error = false, frame = 777},
      {name = "past the last frame, OK takes the last", typed = "999999", error = true, frame = 800},
      {name = "below the first frame", typed = "0", error = true, frame = 1},
    },
    run = function(case)
      withDialog(goToFrameInLongRun, function(shown, context)
        local field = shown.object.frameText
        Check.isTrue(Harness.type(case.typed), "typed")
        Check.equal(field:GetStringValue(), case.typed, "the field's text")
        Check.equal(field:GetErrorState(), case.error, "the error state")
        Check.isTrue(Harness.grab(folder .. "/go-to-frame-" .. case.typed .. ".png", shown.dialog:GetContainer()),
          "grabbed")
        Check.isTrue(Harness.key("Return"), "Return")
        checkEnded(shown, 1, "Return")
        local navigation = context.run.navigationState
        Check.isTrue(Waiting.on(function()
          return navigation.selectionStart == case.frame and navigation.selectionEnd == case.frame
        end), "frame " .. case.frame .. " selected, not " .. tostring(navigation.selectionStart))
      end)
    end,
  },
}
