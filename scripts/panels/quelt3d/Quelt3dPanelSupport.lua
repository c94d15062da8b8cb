-- What the 3D panels share: their texts, the current run's replay model and the registration of their tabs.
local Quelt3dPanelSupport = {}

function Quelt3dPanelSupport.text(key, ...)
  return PeliscaApp.localizer:localString(key, ...)
end

function Quelt3dPanelSupport.runManager()
  return PeliscaApp.runManager
end

-- The current run's replay model, or nil without a run.
function Quelt3dPanelSupport.currentReplayModel()
  local run = PeliscaApp.runManager:currentRun()
  return run and run:getQuelt3dReplayModel()
end

-- Registers the creator of a tab type under its localised name.
function Quelt3dPanelSupport.registerTab(tabType, nameKey, create)
  require("qellua.qelWorkspace").RegisterTabCreator(tabType, Quelt3dPanelSupport.text(nameKey), create)
end

return Quelt3dPanelSupport
