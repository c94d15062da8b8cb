-- Classes for the script modules: the global extends.

-- A new class: new(...) makes an instance from the superclass's new() (or an empty table), makes
-- the class its metatable and runs init(instance, ...) when the class has one; super(self, f, ...)
-- calls the superclass's function f on self.
function extends(SuperClass)
  local class = {}
  class.__index = class
  if SuperClass then
    SuperClass.__index = SuperClass
    setmetatable(class, SuperClass)
  end

  function class:new(...)
    local instance = SuperClass and SuperClass:new() or {}
    setmetatable(instance, class)
    if class.init then
      instance:init(...)
    end
    return instance
  end

  function class:super(f, ...)
    if SuperClass then
      return SuperClass[f](self, ...)
    end
    return nil
  end

  return class
end

return extends
