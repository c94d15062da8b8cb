-- Stands in for the command handler manager until it is built: it keeps the handler table it is given.
require "util.InheritanceUtils"

local CmdHandlerManager = extends(nil)

function CmdHandlerManager:init(handlers)
  self.handlers = handlers or {}
end

return CmdHandlerManager
