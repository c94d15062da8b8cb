-- What the dialogs suite's tests share: a free port, a script dialog run modally a step a timer tick, and the pixels of
-- a PNG file.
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

-- {blue, green, red} of each pixel of the PNG, row by row, through the pixel reader of the foundation suite; its width
-- and height first.
function Support.pngPixels(path)
  local here = debug.getinfo(1, "S").source:match("^@(.*/)")
  local reader = io.popen(string.format("python3 '%s../foundation/pixels.py' '%s'", here, path))
  local w, h = reader:read("*n", "*n")
  reader:read("*l")
  local pixels = {}
  for line in reader:lines() do
    local r, g, b = line:match("(%d+)%D+(%d+)%D+(%d+)")
    pixels[#pixels + 1] = {tonumber(b), tonumber(g), tonumber(r)}
  end
  reader:close()
  return w, h, pixels
end

return Support
