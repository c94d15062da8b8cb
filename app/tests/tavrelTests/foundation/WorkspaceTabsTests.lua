-- Tab jumps and closes by type on the workspace's real tabs, and a panel's preferences kept in a saved layout.
local Check = require "tests.Check"
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "Standalone.lua")
local WorkspaceUtils = require "ui.WorkspaceUtils"
local Workspace = require "qellua.qelWorkspace"
local H = rawget(_G, "Harness") or Driver

local folder = os.getenv("TMPDIR") or "/tmp"

-- Registers tab types under the names given (each "Foundation" and a number, so that they meet no other suite's)
-- whose panels are recorded, by type, in the table returned.
local registered = 0
local function tabTypes(count, onCreate)
  local panels, names = {}, {}
  for i = 1, count do
    registered = registered + 1
    local name = "Foundation" .. registered
    names[i] = name
    Workspace.RegisterTabCreator(name, name, function(handle)
      panels[name] = handle
      if onCreate then
        onCreate(handle)
      end
    end)
  end
  return names, panels
end

local function state(name)
  return {Workspace.TabIsShown(name)}
end

local function focusedIs(panels, name)
  local focused = Workspace.GetFocusedTabPanel()
  return focused ~= nil and panels[name] ~= nil and focused:GetID() == panels[name]:GetID()
end

return {
  {
    name = "jumpToTab brings a tab behind another, or a hidden one, to the front and gives it the focus",
    run = function()
      local names, panels = tabTypes(2)
      local behind, front = names[1], names[2]
      Workspace.CreateTab(behind)
      Workspace.CreateTab(front)
      H.pump()
      Check.same(state(behind), {true, false}, "created behind")
      WorkspaceUtils.jumpToTab(behind)
      H.pump()
      Check.same(state(behind), {true, true})
      Check.isTrue(focusedIs(panels, behind), "focused")
      WorkspaceUtils.jumpToTab(front)
      H.pump()
      Check.same(state(front), {true, true})
      Check.isTrue(focusedIs(panels, front), "focused")
      for _, name in ipairs(names) do
        Workspace.CloseTabByTabId(panels[name]:GetID())
      end
      H.pump()
    end,
  },
  {
    name = "closeTab hides a front-most tab, closes one behind another, leaves a hidden one",
    run = function()
      local names, panels = tabTypes(3)
      local behind, front, never = names[1], names[2], names[3]
      Workspace.CreateTab(behind)
      Workspace.CreateTab(front)
      H.pump()
      WorkspaceUtils.closeTab(behind)
      H.pump()
      Check.equal(Workspace.TabIsShown(behind), false)
      Check.equal(Workspace.FindFirstTabByType(behind), nil, "closed")
      WorkspaceUtils.closeTab(front)
      H.pump()
      Check.equal(Workspace.TabIsShown(front), false)
      WorkspaceUtils.closeTab(never)
      H.pump()
      Check.equal(Workspace.TabIsShown(never), false)
      Check.equal(panels[never], nil, "never made")
      local tab = Workspace.FindFirstTabByType(front)
      if tab then
        Workspace.CloseTabByTabId(tab:GetID())
      end
      H.pump()
    end,
  },
  {
    name = "a panel's preferences go into a saved layout and come back when it is loaded",
    run = function()
      local preferences = PeliscaApp.preferences
      local preSaves = 0
      local names = tabTypes(1, function(handle)
        WorkspaceUtils.registerTabForPreferences(handle, "view", function() preSaves = preSaves + 1 end)
      end)
      Workspace.CreateTab(names[1])
      H.pump()
      local before = preferences:get("timeUnits")
      local path = folder .. "/foundation-layout.json"
      preferences:set("timeUnits", "micros")
      local saved = H.saveWorkspace(path)
      preferences:set("timeUnits", "millis")
      local loaded = H.loadWorkspace(path)
      local units = preferences:get("timeUnits")
      preferences:set("timeUnits", before)
      os.remove(path)
      Check.isTrue(saved and loaded, "saved and loaded")
      Check.equal(preSaves, 1)
      Check.equal(units, "micros")
      Workspace.CloseTabByTabId(Workspace.FindFirstTabByType(names[1]):GetID())
      H.pump()
    end,
  },
}
