-- Script-backed panels in the program's workspace: layouts saved and loaded through the panels' creators, the
-- layout printed, drawing through a window paint, commands asked through the chain, and activation messages.
local Check = require "tests.Check"
local W = require "qellua.qelWorkspace"
local TP = require "qellua.qelTabPanel"
local A = require "qellua.kirn.app"
local CmdAttachment = require "qellua.commands.CmdAttachment"

local folder = os.getenv("TMPDIR") or "/tmp"
local tests = {}

tests[#tests + 1] = {
  name = "a saved layout comes back through the panels' creators",
  run = function()
    local made = {}
    W.RegisterTabCreator("scripted", "Scripted", function(h)
      made[#made + 1] = h:GetID()
      h:bindQelOperation(TP.doSaveStateData, function(p) p:SetStringValue("note", "kept") end)
      h:bindQelOperation(TP.doLoadStateData, function(p) loadedNote = p:GetStringValue("note") end)
    end)
    W.CreateTab("scripted")
    Driver.pump()
    local path = folder .. "/layout.json"
    Check.isTrue(Driver.saveWorkspace(path))
    W.CloseTabByTabId(made[1])
    Driver.pump()
    Check.equal(W.TabIsShown("scripted"), false)
    Check.isTrue(Driver.loadWorkspace(path))
    Check.equal(W.TabIsShown("scripted"), true)
    Check.equal(#made, 2)
    Check.equal(loadedNote, "kept")
    Check.equal(Driver.loadWorkspace(folder .. "/missing.json"), false)
    Check.equal(Driver.saveWorkspace(folder .. "/no/such/folder/layout.json"), false)
    Driver.printWorkspace()
  end,
}

tests[#tests + 1] = {
  name = "panels that close and open panels, or save and load layouts, as they save or load",
  run = function()
    local path = folder .. "/busy.json"
    local asked, inside = {}, false
    -- Without a snapshot a save would go on telling the panels each of these makes, without end.
    local function busy(p)
      p:SetStringValue("note", "kept")
      if inside or #asked >= 20 then
        return
      end
      inside = true
      asked[#asked + 1] = {Driver.saveWorkspace(folder .. "/inner.json"), Driver.loadWorkspace(path)}
      W.CloseTabByTabId(W.FindFirstTabByType("churning"):GetID())
      W.CreateTab("churning")
      inside = false
    end
    W.RegisterTabCreator("churning", "Churning", function(h)
      h:bindQelOperation(TP.doSaveStateData, busy)
      h:bindQelOperation(TP.doLoadStateData, busy)
    end)
    W.CreateTab("churning")
    Driver.pump()
    Check.isTrue(Driver.saveWorkspace(path), "saved")
    Check.isTrue(Driver.loadWorkspace(path), "loaded")
    Check.isTrue(#asked >= 2 and #asked < 20, "each panel asked once per save or load: " .. #asked)
    for _, answers in ipairs(asked) do
      Check.same(answers, {false, false})
    end
    Check.equal(W.TabIsShown("churning"), true)
  end,
}

tests[#tests + 1] = {
  name = "panels that hide and show each other as they save leave the save to end at once, with its answer",
  run = function()
    local saved = {a = 0, b = 0}
    W.RegisterTabCreator("a", "A", function(h)
      h:bindQelOperation(TP.doSaveStateData, function(p)
        saved.a = saved.a + 1
        p:SetStringValue("note", "a")
        W.ToggleTabState("a")
        W.ToggleTabState("b", true)
        W.CreateTab("b")
      end)
    end)
    W.RegisterTabCreator("b", "B", function(h)
      h:bindQelOperation(TP.doSaveStateData, function(p)
        saved.b = saved.b + 1
        W.ToggleTabState("a")
      end)
    end)
    W.CreateTab("a")
    W.CreateTab("b")
    Driver.pump()
    Check.isTrue(Driver.saveWorkspace(folder .. "/toggling.json"), "saved")
    Check.same(saved, {a = 1, b = 1})
    Check.equal(W.TabIsShown("a"), true)
    Check.equal(W.TabIsShown("b"), true)
    -- Outside a save, hiding tells the panel to save once more.
    W.ToggleTabState("b", true)
    Check.equal(saved.b, 2)
    Check.equal(W.TabIsShown("b"), false)
  end,
}

tests[#tests + 1] = {
  name = "a panel's state nested as deep as the file takes comes back whole, a deeper one fails the save",
  run = function()
    local function nest(list, depth)
      for _ = 1, depth do
        list = list:NewSubList("in")
      end
      return list
    end
    local depth, found = 200, nil
    W.RegisterTabCreator("deep", "Deep", function(h)
      h:bindQelOperation(TP.doSaveStateData, function(p) nest(p, depth):SetStringValue("bottom", "reached") end)
      h:bindQelOperation(TP.doLoadStateData, function(p)
        for _ = 1, depth do
          p = p and p:GetSubList("in")
        end
        found = p and p:GetStringValue("bottom")
      end)
    end)
    W.CreateTab("deep")
    Driver.pump()
    local path = folder .. "/deep.json"
    Check.isTrue(Driver.saveWorkspace(path), "saved")
    W.CloseTabByTabId(W.FindFirstTabByType("deep"):GetID())
    Driver.pump()
    Check.isTrue(Driver.loadWorkspace(path), "loaded")
    Check.equal(found, "reached")
    depth = 1100
    Check.equal(Driver.saveWorkspace(path), false)
  end,
}

tests[#tests + 1] = {
  name = "a painted window draws the shown panel through its script",
  run = function()
    local draws = 0
    W.RegisterTabCreator("painted", "Painted", function(h)
      h:bindQelOperation(TP.uiDraw, function(ctx) draws = draws + 1 end)
    end)
    W.CreateTab("painted")
    Driver.pump()
    draws = 0
    Driver.paint()
    Check.isTrue(draws >= 1, "drawn")
  end,
}

tests[#tests + 1] = {
  name = "commands reach attachments made from the script base",
  run = function()
    local object = CmdAttachment.new()
    function object:doCommandEnable(id)
      if id == 4100 then return {isEnabled = true, newDisplayString = "Go"} end
    end
    function object:doCommandHandle(id)
      if id == 4100 then performed = id return {} end
    end
    Check.isTrue(object:registerCmdAttachment("ScriptCommands"))
    Check.equal(object:registerCmdAttachment("ScriptCommands"), false)
    local handled, enabled, checked, text = Driver.command(4100)
    Check.same({handled, enabled, checked, text}, {true, true, false, "Go"})
    Check.equal(performed, nil)
    Check.equal((Driver.command(4101)), false)
    A.GetApp():PostCommand(4100)
    Check.equal(performed, 4100)
  end,
}

tests[#tests + 1] = {
  name = "activation messages reach their callbacks",
  run = function()
    local heard = {}
    A.AddAppActivationCallback(A.appDeactivated, function() heard[#heard + 1] = "off" end)
    A.AddAppActivationCallback(A.appActivated, function() heard[#heard + 1] = "on" end)
    Driver.activate(1)
    Driver.activate(0)
    Check.same(heard, {"off", "on"})
  end,
}

return tests
