-- Command handlers per tab type: the focused tab's handler runs a command, else the default handler.
require "util.InheritanceUtils"

local CmdHandlerManager = extends(nil)

-- handlers: command name -> array of records {id = tab type or nil for the default, func, isEnabledFunc}.
function CmdHandlerManager:init(handlers)
  self.handlers = handlers
end

-- Appends a handler; the reference "id:command" (":command" for the default) removes it again.
function CmdHandlerManager:add(handlerID, command, handlerFunc, enabledFunc)
  table.insert(self.handlers[command], {id = handlerID, func = handlerFunc, isEnabledFunc = enabledFunc})
  return (handlerID or "") .. ":" .. command
end

function CmdHandlerManager:remove(handlerRef)
  if type(handlerRef) ~= "string" then
    return
  end
  local id, command = string.match(handlerRef, "^([^:]*):(.+)$")
  local records = command and self.handlers[command]
  if not records then
    return
  end
  if id == "" then
    id = nil
  end
  for i, record in ipairs(records) do
    if record.id == id then
      table.remove(records, i)
      return
    end
  end
end

-- The tab type of the workspace's focused tab panel, or nil.
function CmdHandlerManager:getFocusedTabType()
  local panel = require("qellua.qelWorkspace").GetFocusedTabPanel()
  return panel and panel:GetTabType()
end

-- The record of the focused tab type, else the default record, else nil.
function CmdHandlerManager:handlerFor(command)
  local focused = self:getFocusedTabType()
  local default
  for _, record in ipairs(self.handlers[command] or {}) do
    if record.id == nil then
      default = record
    elseif record.id == focused then
      return record
    end
  end
  return default
end

function CmdHandlerManager:isEnabled(command)
  local record = self:handlerFor(command)
  if not record or not record.isEnabledFunc then
    return false
  end
  return record.isEnabledFunc() and true or false
end

function CmdHandlerManager:execute(command, ...)
  local record = self:handlerFor(command)
  if record then
    return record.func(...)
  end
end

return CmdHandlerManager
