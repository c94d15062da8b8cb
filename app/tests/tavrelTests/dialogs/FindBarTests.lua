-- The find bar in the program over a run whose frames hold known activities: typing, counting, frame jumps that
-- wrap, the whole-session search, a match's tab brought to the front, full-width letters, Escape clearing every mark
-- and the box, hidden small items shown for a match, and a layout without negative sizes.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Workspace = require "qellua.qelWorkspace"
local FindDialog = require "commands.FindDialog"
local FindFixture = require "dialogs.FindFixture"
local MainWindow = require "mainwindow.Support"

local ids = require("commands.AppCmdAttachment").commandIDs

local folder = os.getenv("TMPDIR") or "/tmp"

local function settle()
  Harness.pump()
  Harness.paint()
end

-- The bar shown with its box focused and emptied, over a new current run of the fixture with nothing selected,
-- the sequence tab in front.
local function openBar()
  local run = FindFixture.run()
  run.navigationState:setSelection(nil)
  require("ui.WorkspaceUtils").jumpToTab("MetricSequence")
  FindDialog.show(true)
  local bar = Waiting.on(function()
    settle()
    return FindDialog.instance and FindDialog.instance.isOpen and FindDialog.instance
  end)
  Check.isTrue(bar, "the bar is open")
  bar.findText:UI_GainKeyboardFocus(0)
  bar.findText:SetStringValue("")
  return bar, run
end

local function typeText(bar, text)
  Check.isTrue(bar.findText:UI_HasKeyboardFocus(false), "the box has the keys")
  Check.isTrue(Harness.type(text), "typed")
  settle()
end

local function label(bar)
  return bar.totalMatches:GetStringValue()
end

local function waitSelected(run, frame)
  return Waiting.on(function()
    settle()
    return run.navigationState.selectionStart == frame and run.navigationState.selectionEnd == frame
  end)
end

local function close(bar)
  bar:handleTextEditEnd(true)
  settle()
end

local commandModifier = 4

-- The Find command as a user gives it; waits for the box to have the keys.
local function find()
  MainWindow.post(ids.SEARCH_FIND)
  Check.isTrue(Waiting.on(function()
    return FindDialog.isShown() and FindDialog.instance.findText:UI_HasKeyboardFocus(false)
  end), "Find opened the bar with the keys in the box")
  settle()
  return FindDialog.instance
end

local function boxText()
  return FindDialog.instance.findText:GetStringValue()
end

local function clipboardText()
  return require("qellua.datatransfer.OSReceiveData").NewClipboardReceiveData():GetAsText()
end

return {
  {
    name = "the first Find gives the box the keys: typing replaces the ghost text, Ctrl+A and Ctrl+C act on the box",
    run = function()
      local run = FindFixture.run()
      run.navigationState:setSelection(nil)
      Workspace.RemoveStaticElement(FindDialog.staticPosition)
      Check.isTrue(Waiting.on(function() return not Workspace.HasStaticElement(FindDialog.staticPosition) end),
        "no find bar before the first Find")
      MainWindow.post(ids.SEARCH_FIND)
      Check.isTrue(Waiting.on(function() return FindDialog.isShown() end), "Find opened the bar")
      Check.isTrue(Waiting.on(function() return FindDialog.instance.findText:UI_HasKeyboardFocus(false) end),
        "the box has the keys")
      settle()
      Check.isTrue(Harness.grab(folder .. "/find-bar-ghost.png"), "grabbed")
      Check.isTrue(Harness.type("Nerval.paint"), "typed")
      Check.isTrue(Waiting.on(function() return PeliscaApp.runManager.findText == "Nerval.paint" end),
        "the typed text is searched: " .. tostring(PeliscaApp.runManager.findText))
      Check.isTrue(waitSelected(run, 1), "typing selected frame 1")
      Check.isTrue(Harness.grab(folder .. "/find-bar-typed.png"), "grabbed")

      Check.isTrue(Harness.key("a", commandModifier), "Ctrl+A")
      Check.isTrue(Harness.key("c", commandModifier), "Ctrl+C")
      Check.isTrue(Waiting.on(function() return clipboardText() == "Nerval.paint" end),
        "the box's text copied: " .. tostring(clipboardText()))
      Check.isTrue(waitSelected(run, 1), "the frames' selection unchanged")
      Check.isTrue(Harness.type("Nerval.blink"), "typed over the selection")
      Check.isTrue(Waiting.on(function() return PeliscaApp.runManager.findText == "Nerval.blink" end),
        "the selected text replaced: " .. tostring(PeliscaApp.runManager.findText))
      close(FindDialog.instance)
    end,
  },
  {
    name = "typing selects frame 1, the whole-session search and the frame jumps find the frames with the text",
    run = function()
      local bar, run = openBar()
      typeText(bar, "Nerval.paint")
      Check.equal(PeliscaApp.runManager.findText, "Nerval.paint")
      Check.isTrue(waitSelected(run, 1), "frame 1 selected")
      Check.isTrue(Waiting.on(function() settle() return label(bar) == "No matches found." end), label(bar))
      Check.isTrue(bar.searchSessionHotlink:UI_IsShown(), "the whole-session link shows")
      Check.isTrue(Harness.grab(folder .. "/find-bar.png"), "grabbed")
      Check.isTrue(Harness.click(bar.searchSessionHotlink, 3, 5), "clicked the link")
      Check.isTrue(waitSelected(run, 3), "the first frame with the text")
      Check.isTrue(Waiting.on(function() settle() return label(bar) == "1 match found" end), label(bar))
      Check.equal(bar.searchSessionHotlink:UI_IsShown(), false)
      for _, step in ipairs({{bar.nextFrameButton, 6}, {bar.nextFrameButton, 3}, {bar.prevFrameButton, 6},
        {bar.prevFrameButton, 3}}) do
        Check.isTrue(Harness.click(step[1], 4, 4), "clicked")
        Check.isTrue(waitSelected(run, step[2]), "frame " .. step[2])
      end
      run.navigationState:setSelection(nil)
      bar:handleFrameNext(true)
      Check.isTrue(waitSelected(run, 6), "backwards without a selection starts after the last frame")
      close(bar)
    end,
  },
  {
    name = "a frame jump to a match of a tab behind another brings that tab to the front",
    run = function()
      local bar, run = openBar()
      typeText(bar, "Nerval.paint")
      Check.isTrue(waitSelected(run, 1), "frame 1 selected")
      require("ui.WorkspaceUtils").jumpToTab("MetricSummary")
      Check.same({Workspace.TabIsShown("MetricSequence")}, {true, false}, "the sequence tab behind")
      Check.isTrue(Harness.click(bar.nextFrameButton, 4, 4), "clicked >>")
      Check.isTrue(waitSelected(run, 3), "the first frame with the text")
      local front = Waiting.on(function()
        settle()
        local shown, inFront = Workspace.TabIsShown("MetricSequence")
        return shown and inFront
      end)
      local shown = Workspace.TabIsShown("MetricSequence")
      close(bar)
      Check.isTrue(front, "the sequence tab came to the front; shown: " .. tostring(shown))
    end,
  },
  {
    name = "a text found nowhere says so in the no-match colour and hides the link",
    run = function()
      local bar = openBar()
      typeText(bar, "Nerval.absent")
      bar:handleFrameNext(false)
      settle()
      Check.equal(label(bar), "No matches found")
      Check.equal(bar.searchSessionHotlink:UI_IsShown(), false)
      close(bar)
    end,
  },
  {
    name = "full-width letters search their ordinary forms, as plain text",
    run = function()
      local bar = openBar()
      typeText(bar, "\239\188\174erval.paint")
      Check.equal(PeliscaApp.runManager.findText, "Nerval.paint")
      bar.findText:SetStringValue("")
      typeText(bar, "Nerval.p%a")
      Check.equal(PeliscaApp.runManager.findText, "Nerval.p%a")
      bar:handleFrameNext(false)
      settle()
      Check.equal(label(bar), "No matches found", "no pattern matched")
      close(bar)
    end,
  },
  {
    name = "Escape closes the bar and clears the find text and every panel's marks",
    run = function()
      local bar, run = openBar()
      typeText(bar, "Nerval.paint")
      bar:handleFrameNext(false, true)
      Check.isTrue(Waiting.on(function() settle() return run.navigationState:getNumFindResults() > 0 end),
        "marks in the selected frame")
      Check.isTrue(Harness.key("Escape"), "Escape")
      settle()
      Check.equal(PeliscaApp.runManager.findText, nil)
      Check.equal(run.navigationState:getNumFindResults(), 0)
      Check.equal(FindDialog.isShown(), false)
    end,
  },
  {
    name = "closing the bar empties the box: the next Find shows the ghost text and the keys typed replace it",
    cases = {
      {name = "Escape", close = function() return Harness.key("Escape") end},
      {name = "the close button", close = function(bar) return Harness.click(bar.closeBtn, 5, 5) end},
    },
    run = function(case)
      FindFixture.run().navigationState:setSelection(nil)
      FindDialog.show(false)
      local bar = find()
      Check.isTrue(Harness.type("Nerval.paint"), "typed")
      Check.isTrue(Waiting.on(function() return PeliscaApp.runManager.findText == "Nerval.paint" end),
        "searched: " .. tostring(PeliscaApp.runManager.findText))
      Check.equal(boxText(), "Nerval.paint", "the box")
      Check.isTrue(case.close(bar), "closed")
      Check.isTrue(Waiting.on(function() return not FindDialog.isShown() end), "the bar closed")
      Check.equal(PeliscaApp.runManager.findText, nil, "the find text")

      bar = find()
      Check.equal(boxText(), "", "the reopened box, which shows the ghost text")
      Check.equal(PeliscaApp.runManager.findText, nil, "searched on reopening")
      Check.isTrue(Harness.grab(folder .. "/find-bar-reopened.png"), "grabbed")
      Check.isTrue(Harness.type("Nerval.b"), "typed")
      Check.isTrue(Waiting.on(function() return PeliscaApp.runManager.findText == "Nerval.b" end),
        "searched: " .. tostring(PeliscaApp.runManager.findText))
      Check.equal(boxText(), "Nerval.b", "the box")
      close(bar)
    end,
  },
  {
    name = "a match only among the hidden small items turns them on",
    run = function()
      local preferences = PeliscaApp.preferences
      local before = preferences:get("Tree.sequence.showSmallItems")
      preferences:set("Tree.sequence.showSmallItems", false)
      local bar, run = openBar()
      typeText(bar, "Nerval.blink")
      bar:handleFrameNext(false)
      Check.isTrue(waitSelected(run, 5), "the frame with the tiny activity")
      Check.equal(preferences:get("Tree.sequence.showSmallItems"), true)
      close(bar)
      preferences:set("Tree.sequence.showSmallItems", before)
    end,
  },
  {
    name = "at any width the bar's controls get no negative sizes",
    run = function()
      local bar = openBar()
      for _, width in ipairs({0, 40, 300, 1200}) do
        bar:handleResize({left = 0, top = 0, width = width, height = FindDialog.barHeight})
        for _, control in ipairs({bar.closeBtn, bar.findText, bar.prevFrameButton, bar.prevButton, bar.nextButton,
          bar.nextFrameButton, bar.totalMatches, bar.searchSessionHotlink}) do
          local rect = control:UI_GetLocalRectF()
          Check.isTrue(rect.width >= 0 and rect.height >= 0, width .. ": " .. control:UI_GetNodeID())
        end
      end
      Check.equal(bar.findText:UI_GetLocalRectF().width, FindDialog.searchBoxWidth)
      bar:invalidateLayout()
      close(bar)
    end,
  },
}
