-- Flyout menus of tab panels: the items a panel adds run the functions it gave for them.
local OSMenuUtils = require "ui.OSMenuUtils"

local TabPanelUtils = {}

-- populateFunc(menu, addCommand) fills the panel's flyout menu; addCommand(closure) gives the
-- command id of an item, whose choice then runs the closure.
function TabPanelUtils.bindFlyoutMenu(tabPanel, populateFunc)
  local TabPanel = require "qellua.qelTabPanel"
  local helper = OSMenuUtils.MenuHelper:new()
  local function addCommand(closure)
    return helper:addCommand(closure)
  end
  tabPanel:bindQelOperation(TabPanel.populateFlyoutMenu, function(menu)
    populateFunc(menu, addCommand)
  end)
  tabPanel:bindQelOperation(TabPanel.doFlyoutMenuCommand, function(id)
    return helper:executeCommand(id)
  end)
  return helper
end

return TabPanelUtils
