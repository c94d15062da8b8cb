-- Stands in for the file commands until they are built: a file to open is logged and left unopened.
local Logging = require "qellua.qelLogging"

local FileCommands = {}

function FileCommands.openFile(path)
  Logging.doLogMessage("Opening files is not built yet: " .. tostring(path))
  return false
end

return FileCommands
