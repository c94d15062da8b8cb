-- What the dialogs suite's tests share: a free port, and a script dialog run modally a step a timer tick.
local Waiting = require "tests.bindings.Waiting"

local Support = {}

-- A free port of this computer above the reserved ones.
function Support.freePort()
  local reader = io.popen([[python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])']])
  local port = tonumber(reader:read("*l"))
  reader:close()
  return port
end

-- Runs the dialog object's dialog modally, one step (a function of the object; false tries it again) a tick;
-- whether the run got stuck.
function Support.runModal(object, steps)
  local bound = {}
  for i, step in ipairs(steps) do
    bound[i] = function() return step(object) end
  end
  local _, stuck = Waiting.modal(function(tick)
    local id = object.dialog:InstallTimer(0.03, tick)
    return function() object.dialog:RemoveTimer(id) end
  end, bound, function() object.dialog:RunModal() end, function() object.dialog:DefaultCloseCancel() end)
  object:removeTimer()
  return stuck
end

return Support
