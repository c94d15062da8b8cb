-- A panel not built yet: a tab (or a strip at the window's edge) of its type whose page shows the panel's name.
require "vellam.ColorRGBA"
local Workspace = require "qellua.qelWorkspace"
local TabPanel = require "qellua.qelTabPanel"
local Theme = require "qellua.qelTheme"

local PlaceholderPanel = {}

-- The strips' thickness: the side bar's width, the top strip's height.
local borderSize = {x = 220, y = 48}

local function attachFor(name)
  return function(panel)
    panel:bindQelOperation(TabPanel.uiDraw, function(context)
      local surface = context:GetSurface()
      if surface then
        surface:DrawString(name, 12, 24, Theme.GetColor(Theme.Color_StaticTextNormalText))
      end
    end)
  end
end

-- Registers the tab type; the module that calls it returns the table this gives.
function PlaceholderPanel.register(tabType, title)
  Workspace.RegisterTabCreator(tabType, title, attachFor(title))
  return {tabType = tabType, title = title}
end

-- Registers a border element (the left bar, the top strip) under its type.
function PlaceholderPanel.registerBorder(tabType, title)
  local attach = attachFor(tabType)
  Workspace.RegisterWorkspaceBorderElementCreator(tabType, title, function(panel)
    attach(panel)
    panel:addSnapSize(borderSize)
  end)
  return {tabType = tabType, title = title}
end

return PlaceholderPanel
