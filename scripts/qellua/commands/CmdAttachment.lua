-- The base of script command attachments: an object answers a command's state through its doCommandEnable and
-- performs it through its doCommandHandle, and is registered once by name on the application's command handler.
local qelCmdAttachment = require "qellua.qelCmdAttachment"

local CmdAttachment = {}
CmdAttachment.__index = CmdAttachment

-- Names already registered, so that loading a module twice attaches its object once.
local registered = {}

-- The object (a new table when none is given) becomes an attachment.
function CmdAttachment.new(object)
  return setmetatable(object or {}, CmdAttachment)
end

-- A command's state for the command chain: nothing leaves the command to the rest of the chain; a table is handled
-- unless it says otherwise.
function CmdAttachment.cmdEnableResult(result)
  if type(result) ~= "table" then
    return {isHandled = false, isEnabled = false, isChecked = false}
  end
  return {
    isHandled = result.isHandled ~= false,
    isEnabled = result.isEnabled == true,
    isChecked = result.isChecked == true,
    newDisplayString = result.newDisplayString,
  }
end

-- Whether a command was performed: nothing is not handled; a table is handled unless it says otherwise.
function CmdAttachment.cmdHandleResult(result)
  return {isHandled = type(result) == "table" and result.isHandled ~= false}
end

function CmdAttachment:doCmdEnable(commandId)
  if not self.doCommandEnable then
    return CmdAttachment.cmdEnableResult(nil)
  end
  return CmdAttachment.cmdEnableResult(self:doCommandEnable(commandId))
end

function CmdAttachment:doCmdHandle(commandId)
  if not self.doCommandHandle then
    return CmdAttachment.cmdHandleResult(nil)
  end
  return CmdAttachment.cmdHandleResult(self:doCommandHandle(commandId))
end

-- Attaches the object to the application's command handler, once per name; true when it was attached now.
function CmdAttachment:registerCmdAttachment(name)
  if registered[name] then
    return false
  end
  registered[name] = true
  qelCmdAttachment.registerCmdAttachment(self)
  return true
end

return CmdAttachment
