-- Asking to see a panel as a user asks, through the Window menu typed from the keyboard and the session row's menu:
-- a panel behind another comes to the front, a closed one comes back in front; only a Window item whose panel is
-- already in front (its item checked) hides it.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Support = require "mainwindow.Support"
local Probe = require "lua.Probe"
local Workspace = require "qellua.qelWorkspace"
local WorkspaceUtils = require "ui.WorkspaceUtils"
local FileCommands = require "commands.FileCommands"

-- Whether the tab is shown, and in front of its frame.
local function tabState(tabType)
  local shown, front = Workspace.TabIsShown(tabType)
  return shown and (front and "front" or "behind") or "closed"
end

-- The tab put in the state: in front, behind the other tab of its frame, or closed.
local function putTab(tabType, other, state)
  WorkspaceUtils.jumpToTab(tabType)
  if state == "behind" then
    WorkspaceUtils.jumpToTab(other)
  elseif state == "closed" then
    WorkspaceUtils.closeTab(tabType)
  end
  Probe.settle()
  Check.equal(tabState(tabType), state, "the tab as the case starts")
end

-- The number of the program's windows shown on the X server.
local function shownWindows()
  local listing = io.popen("xdotool search --onlyvisible --classname pelisca 2>/dev/null | wc -l")
  local count = listing:read("*n")
  listing:close()
  return count or 0
end

-- The index of the menu bar's menu of the title and how many keyboard steps down from its first entry the item is
-- (separators are skipped; the Window menu's items above its panels are always enabled).
local function menuSteps(menuTitle, itemTitle)
  local bar = require("qellua.kirn.app").GetApp():GetMainMenu()
  for i = 0, bar:Size() - 1 do
    if bar:GetText(i) == menuTitle then
      local menu, steps = bar:GetItemSubMenu(i), 0
      for j = 0, menu:Size() - 1 do
        if menu:GetText(j) == itemTitle then
          return i, steps
        end
        if not menu:IsItemSeparator(j) then
          steps = steps + 1
        end
      end
    end
  end
end

-- Chooses the item of the menu bar with the keys: Alt to the bar, Right to the menu, Down into it; once the menu
-- shows, Down to the item and Return.
local function chooseFromMenuBar(menuTitle, itemTitle)
  local menuIndex, steps = menuSteps(menuTitle, itemTitle)
  Check.isTrue(menuIndex ~= nil, itemTitle .. " is in the " .. menuTitle .. " menu")
  local before = shownWindows()
  Check.isTrue(Support.keys("alt" .. string.rep(" Right", menuIndex) .. " Down"), "xdotool opened the menu")
  Check.isTrue(Waiting.on(function() return shownWindows() > before end), "the " .. menuTitle .. " menu shows")
  Check.isTrue(Support.keys((string.rep("Down ", steps)) .. "Return"), "xdotool chose " .. itemTitle)
  Check.isTrue(Waiting.on(function() return shownWindows() == before end), "the menu closed")
end

-- Chooses "Session Info" in the menu a right press on the first session row opens.
local function chooseSessionInfo()
  local chosen
  Harness.respond(function(d)
    for _, item in ipairs(d.kind == "context" and d.items or {}) do
      if item.text == "Session Info" then
        chosen = item.id
      end
    end
    return chosen
  end)
  local view = require("panels.config.ConfigurationPanel").instance.sessionListView.rows[1].view
  Harness.press(view, 60, 10, 0, "right")
  Harness.release(view, 60, 10, 0, "right")
  require("lua.DefaultResponder").reset(Harness)
  Check.isTrue(chosen ~= nil, "the row's menu offered Session Info")
end

-- Each panel with another tab of its frame and the tab the default layout has in front there.
local routes = {
  {name = "Window > Summary", tab = "FrameStats", other = "SessionStats", usual = "FrameStats", item = "Summary"},
  {name = "Window > Session Info", tab = "SessionStats", other = "FrameStats", usual = "FrameStats",
    item = "Session Info"},
  {name = "Window > Memory Allocations", tab = "MemoryAllocations", other = "Sampler", usual = "Sampler",
    item = "Memory Allocations"},
  {name = "Window > Activity Sequence", tab = "MetricSequence", other = "MetricSummary", usual = "MetricSummary",
    item = "Activity Sequence"},
  {name = "the session row's Session Info", tab = "SessionStats", other = "FrameStats", usual = "FrameStats",
    row = true},
}

local cases = {}
for _, route in ipairs(routes) do
  for _, state in ipairs({"front", "behind", "closed"}) do
    -- Only the Window item of a panel in front (checked) hides it; every other way brings the panel to the front.
    local expected = (state == "front" and not route.row) and "closed" or "front"
    cases[#cases + 1] = {name = route.name .. ", the tab " .. state, route = route, state = state,
      expected = expected}
  end
end

return {
  {
    name = "asking to see a panel brings it to the front; only a checked Window item hides it",
    cases = cases,
    run = function(case)
      local route = case.route
      if route.row and #PeliscaApp.runManager.runs == 0 then
        Check.isTrue(FileCommands.openFile(Support.kvl("shown", 3)), "a run for the session row")
      end
      putTab(route.tab, route.other, case.state)
      if route.row then
        chooseSessionInfo()
      else
        chooseFromMenuBar("Window", route.item)
      end
      local reached = Waiting.on(function() return tabState(route.tab) == case.expected end)
      local got = tabState(route.tab)
      -- The default layout again: the tab shown, its frame's usual tab in front.
      WorkspaceUtils.jumpToTab(route.tab)
      WorkspaceUtils.jumpToTab(route.usual)
      Probe.settle()
      Check.isTrue(reached, "the tab is " .. case.expected .. ", not " .. got)
    end,
  },
}
