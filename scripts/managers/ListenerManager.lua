-- Listener lists by type: listeners added and removed by id, notified in order of addition.
require "util.InheritanceUtils"

local ListenerManager = extends(nil)

-- listeners: listener type -> array (one for every type used).
function ListenerManager:init(listeners)
  self.listeners = listeners
  self.listenerTypes = {}
  self.nextListenerID = 1
end

function ListenerManager:add(listenerType, listener)
  local id = self.nextListenerID
  table.insert(self.listeners[listenerType], {id = id, func = listener})
  self.listenerTypes[id] = listenerType
  self.nextListenerID = id + 1
  return id
end

function ListenerManager:remove(listenerID)
  local listenerType = listenerID ~= nil and self.listenerTypes[listenerID]
  if not listenerType then
    return
  end
  local entries = self.listeners[listenerType]
  for i, entry in ipairs(entries) do
    if entry.id == listenerID then
      table.remove(entries, i)
      break
    end
  end
  self.listenerTypes[listenerID] = nil
end

-- Calls the listeners of a copy of the list: those added or removed meanwhile leave this pass as it was.
function ListenerManager:notify(listenerType, ...)
  local entries = {}
  for i, entry in ipairs(self.listeners[listenerType]) do
    entries[i] = entry
  end
  for _, entry in ipairs(entries) do
    entry.func(...)
  end
end

return ListenerManager
