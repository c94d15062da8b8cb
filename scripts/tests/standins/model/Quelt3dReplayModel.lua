-- Stand-in of a run's 3D replay model: remembers its run and whether it was destroyed.
require "util.InheritanceUtils"

local Quelt3dReplayModel = extends(nil)

function Quelt3dReplayModel:init(run)
  self.run = run
  self.destroyed = false
end

function Quelt3dReplayModel:destroy()
  self.destroyed = true
end

return Quelt3dReplayModel
