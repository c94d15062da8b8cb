-- What the span-tree panels share: their tab creators, and the sampler filter they set and follow.
local TreeBase = require "panels.callTree.TreeBase"

local CallTreePanels = {}

-- The selection's sampler filter goes to the run's navigation state (not while notifications are held back).
function CallTreePanels.setSamplerFilterFromSelection(panel, rows)
  local run = PeliscaApp.runManager:currentRun()
  if panel.suppressNotifications or not (panel.callTree and run) then
    return
  end
  rows = rows or panel.treeDisplay:GetSelectedRows() or {}
  run.navigationState:setSamplerFilter(panel:samplerFilterFor(rows))
end

-- A filter of another panel, or none, clears this panel's selection.
function CallTreePanels.followSamplerFilter(panel)
  local run = PeliscaApp.runManager:currentRun()
  local filter = run and run.navigationState.samplerFilter
  if (filter == nil or filter.panel ~= panel.panelId) and panel.treeDisplay then
    panel.treeDisplay:SelectRows({}, true, true)
  end
end

function CallTreePanels.connectWithSamplerFilter(panel)
  if panel.connected then
    return
  end
  TreeBase.connect(panel)
  local listeners = PeliscaApp.runManager.listeners
  panel.listenerIds[#panel.listenerIds + 1] = {listeners, listeners:add("samplerFilter", function()
    CallTreePanels.followSamplerFilter(panel)
  end)}
  CallTreePanels.followSamplerFilter(panel)
end

function CallTreePanels.disconnectWithSamplerFilter(panel, isBeingDestructed)
  TreeBase.disconnect(panel, isBeingDestructed)
end

-- The information sheet of Top Activities and Activity Sequence: the message when one is given, else while the
-- panel's showSelectionInfo preference holds and frames are selected, the hint whose link jumps to the sampler.
-- Answers whether the sheet shows and whether it changed.
function CallTreePanels.updateSelectionHint(panel, hintKey, message)
  local sheet = panel.infoSheet
  if not sheet then
    return false, false
  end
  if message then
    return sheet:setErrors(nil, {message})
  end
  local run = PeliscaApp.runManager:currentRun()
  local navigation = run and run.navigationState
  if not (panel:getPref("showSelectionInfo") and navigation and navigation.selectionStart) then
    return sheet:setErrors(nil, {})
  end
  local localizer = PeliscaApp.localizer
  local hint = localizer:expandLinkString(localizer:localString(hintKey), function()
    require("ui.WorkspaceUtils").jumpToTab("Sampler")
  end)
  return sheet:setErrors(nil, {hint}, function()
    panel:setPref("showSelectionInfo", false)
  end)
end

-- Registers the tab creator of the panel class; in test runs the last panel made is the class's testInstance.
function CallTreePanels.register(PanelClass, name)
  local localizer = PeliscaApp.localizer
  require("qellua.qelWorkspace").RegisterTabCreator(PanelClass.tabType, localizer:localString(name), function(tabPanel)
    local panel = PanelClass:new()
    if g_isUnitTestEnvironment then
      PanelClass.testInstance = panel
    end
    PanelClass.instance = panel
    panel:attach(tabPanel)
  end)
end

return CallTreePanels
