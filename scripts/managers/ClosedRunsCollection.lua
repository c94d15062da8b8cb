-- A full collection of the script heap on the idle tick after runs were closed: their script data is garbage only once
-- the closing call has returned, and an idle program's collector, waiting for the heap to grow, would leave it there
-- for the memory limit to go on counting.
local ClosedRunsCollection = {}
ClosedRunsCollection.__index = ClosedRunsCollection

function ClosedRunsCollection.new()
  return setmetatable({due = false}, ClosedRunsCollection)
end

-- Runs were closed: the next idle tick collects.
function ClosedRunsCollection:runsClosed()
  self.due = true
end

function ClosedRunsCollection:idle()
  if self.due then
    self.due = false
    collectgarbage("collect")
  end
end

return ClosedRunsCollection
