-- A panel not built yet: a tab of its type whose page shows the panel's name.
require "vellam.ColorRGBA"
local Workspace = require "qellua.qelWorkspace"
local TabPanel = require "qellua.qelTabPanel"
local Theme = require "qellua.qelTheme"

local PlaceholderPanel = {}

-- Registers the tab type; the module that calls it returns the table this gives.
function PlaceholderPanel.register(tabType, title)
  Workspace.RegisterTabCreator(tabType, title, function(panel)
    panel:bindQelOperation(TabPanel.uiDraw, function(context)
      local surface = context:GetSurface()
      if surface then
        surface:DrawString(title, 12, 24, Theme.GetColor(Theme.Color_StaticTextNormalText))
      end
    end)
  end)
  return {tabType = tabType, title = title}
end

return PlaceholderPanel
