-- Tabs by type: bringing one to the front, closing it, and keeping a panel's preferences in the workspace.
local WorkspaceUtils = {}

local function workspace()
  return require "qellua.qelWorkspace"
end

-- Shows the tab (in front of its frame) and gives the first tab of that type the focus. The toggle
-- brings a tab behind another to the front only when asked to; else it would hide it.
function WorkspaceUtils.jumpToTab(tabName)
  local Workspace = workspace()
  local shown, frontMost = Workspace.TabIsShown(tabName)
  if not shown or not frontMost then
    Workspace.ToggleTabState(tabName, true)
  end
  local tab = Workspace.FindFirstTabByType(tabName)
  if tab then
    Workspace.SetFocusedTabPanel(tab:GetID())
  end
end

-- Hides a front-most tab, closes one behind another tab; a hidden tab stays as it is.
function WorkspaceUtils.closeTab(tabName)
  local Workspace = workspace()
  local shown, frontMost = Workspace.TabIsShown(tabName)
  if not shown then
    return
  end
  if frontMost then
    Workspace.ToggleTabState(tabName)
    return
  end
  local tab = Workspace.FindFirstTabByType(tabName)
  if tab then
    Workspace.CloseTabByTabId(tab:GetID())
  end
end

-- The panel's preferences of category go into the workspace's saved state of the tab and come
-- back from it; preSaveFunction (when given) runs before each save.
function WorkspaceUtils.registerTabForPreferences(tabPanel, category, preSaveFunction)
  local TabPanel = require "qellua.qelTabPanel"
  tabPanel:bindQelOperation(TabPanel.doSaveStateData, function(propertyList)
    if preSaveFunction then
      preSaveFunction()
    end
    PeliscaApp.preferences:save(category, propertyList)
  end)
  tabPanel:bindQelOperation(TabPanel.doLoadStateData, function(propertyList)
    PeliscaApp.preferences:load(category, propertyList)
  end)
end

return WorkspaceUtils
