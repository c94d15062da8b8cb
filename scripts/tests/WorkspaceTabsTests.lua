-- Tab jumps and closes by type, flyout menus and a panel's preferences in the workspace's saved state.
local Check = require "tests.Check"
local SettingsManager = require "managers.SettingsManager"
local TabPanelUtils = require "ui.TabPanelUtils"
local WorkspaceUtils = require "ui.WorkspaceUtils"

-- A workspace module over tabs {type = {shown, frontMost, id}}, recording the calls that change it.
local function fakeWorkspace(tabs, calls)
  return {
    TabIsShown = function(name)
      local tab = tabs[name]
      return tab ~= nil and tab.shown, tab ~= nil and tab.frontMost
    end,
    ToggleTabState = function(name, front) calls[#calls + 1] = "toggle " .. name .. (front and " front" or "") end,
    FindFirstTabByType = function(name)
      local tab = tabs[name]
      return tab and {GetID = function() return tab.id end}
    end,
    SetFocusedTabPanel = function(id) calls[#calls + 1] = "focus " .. id end,
    CloseTabByTabId = function(id) calls[#calls + 1] = "close " .. id end,
  }
end

local tabPanelModule = {populateFlyoutMenu = 1, doFlyoutMenuCommand = 2, doSaveStateData = 3, doLoadStateData = 4}

-- Runs f with the fake modules in place of the bindings'.
local function withModules(workspace, f)
  local saved = {package.loaded["qellua.qelWorkspace"], package.loaded["qellua.qelTabPanel"]}
  package.loaded["qellua.qelWorkspace"], package.loaded["qellua.qelTabPanel"] = workspace, tabPanelModule
  local ok, problem = pcall(f)
  package.loaded["qellua.qelWorkspace"], package.loaded["qellua.qelTabPanel"] = saved[1], saved[2]
  if not ok then
    error(problem, 0)
  end
end

-- A tab panel whose bound operations land in ops.
local function fakePanel(ops)
  return {bindQelOperation = function(_, op, f) ops[op] = f end}
end

return {
  {
    name = "jumpToTab and closeTab by the tab's state",
    cases = {
      {"hidden", {shown = false, frontMost = false, id = 7}, {"toggle T front", "focus 7"}, {}},
      {"behind another tab", {shown = true, frontMost = false, id = 7}, {"toggle T front", "focus 7"}, {"close 7"}},
      {"in front", {shown = true, frontMost = true, id = 7}, {"focus 7"}, {"toggle T"}},
    },
    run = function(case)
      local calls = {}
      withModules(fakeWorkspace({T = case[2]}, calls), function()
        WorkspaceUtils.jumpToTab("T")
        Check.same(calls, case[3], "jump")
        for i = #calls, 1, -1 do
          calls[i] = nil
        end
        WorkspaceUtils.closeTab("T")
        Check.same(calls, case[4], "close")
      end)
    end,
  },
  {
    name = "flyout menu items run their closures by id",
    run = function()
      withModules(fakeWorkspace({}, {}), function()
        local ops, ran, ids = {}, {}, {}
        TabPanelUtils.bindFlyoutMenu(fakePanel(ops), function(menu, addCommand)
          ids[#ids + 1] = addCommand(function() ran[#ran + 1] = menu .. " first" end)
          ids[#ids + 1] = addCommand(function() ran[#ran + 1] = menu .. " second" end)
        end)
        ops[tabPanelModule.populateFlyoutMenu]("menu")
        Check.same(ids, {1, 2})
        Check.same({ops[tabPanelModule.doFlyoutMenuCommand](2), ops[tabPanelModule.doFlyoutMenuCommand](3)}, {true, false})
        Check.same(ran, {"menu second"})
      end)
    end,
  },
  {
    name = "a panel's preferences saved into and loaded from the workspace's state",
    run = function()
      withModules(fakeWorkspace({}, {}), function()
        local ops, preSaves = {}, 0
        local preferences = PeliscaApp.preferences
        WorkspaceUtils.registerTabForPreferences(fakePanel(ops), "view", function() preSaves = preSaves + 1 end)
        local state = SettingsManager.newPropertyList()
        preferences:set("timeUnits", "micros")
        ops[tabPanelModule.doSaveStateData](state)
        preferences:set("timeUnits", "millis")
        ops[tabPanelModule.doLoadStateData](state)
        local loaded = preferences:get("timeUnits")
        preferences:reset("view")
        Check.equal(preSaves, 1)
        Check.equal(state.values.timeUnits, "micros")
        Check.equal(loaded, "micros")
      end)
    end,
  },
}
