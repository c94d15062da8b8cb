-- Menu helpers: functions behind the command ids of a flyout menu.
require "util.InheritanceUtils"

local OSMenuUtils = {}

local MenuHelper = extends(nil)

function MenuHelper:init()
  self.cmdIdToCmdClosure = {}
end

-- The id of the new command: its position, from 1.
function MenuHelper:addCommand(closure)
  table.insert(self.cmdIdToCmdClosure, closure)
  return #self.cmdIdToCmdClosure
end

-- True after running the command of that id, false when there is none.
function MenuHelper:executeCommand(id)
  local closure = self.cmdIdToCmdClosure[id]
  if not closure then
    return false
  end
  closure()
  return true
end

OSMenuUtils.MenuHelper = MenuHelper

return OSMenuUtils
