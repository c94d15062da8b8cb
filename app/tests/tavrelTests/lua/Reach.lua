-- The shortest paths through which the script heap still reaches objects, from the registry and the globals.
local Reach = {}

local function describeFunction(f)
  local info = debug.getinfo(f, "S")
  return string.format("<function %s:%s>", info.short_src, tostring(info.linedefined))
end

local function label(key)
  if type(key) == "string" then
    return "." .. key
  end
  return "[" .. tostring(key) .. "]"
end

-- Calls step(value, label) for each value the object holds strongly: table keys and values (not the weak ones),
-- metatables, environments, upvalues, and the locals and functions of a suspended thread's stack.
local function eachHeld(object, step)
  local kind = type(object)
  if kind == "table" then
    local meta = debug.getmetatable(object)
    local mode = meta and type(rawget(meta, "__mode")) == "string" and rawget(meta, "__mode") or ""
    local weakKeys, weakValues = mode:find("k") ~= nil, mode:find("v") ~= nil
    for key, value in next, object do
      if not weakKeys then
        step(key, "{key " .. tostring(key) .. "}")
      end
      if not weakValues then
        step(value, label(key))
      end
    end
    step(meta, "<metatable>")
  elseif kind == "function" then
    step(debug.getfenv(object), "<environment>")
    local i = 1
    while true do
      local name, value = debug.getupvalue(object, i)
      if name == nil then
        break
      end
      step(value, describeFunction(object) .. " upvalue " .. (name ~= "" and name or tostring(i)))
      i = i + 1
    end
  elseif kind == "userdata" then
    step(debug.getmetatable(object), "<metatable>")
    step(debug.getfenv(object), "<environment>")
  elseif kind == "thread" and object ~= coroutine.running() then
    local level = 0
    while debug.getinfo(object, level, "f") do
      step(debug.getinfo(object, level, "f").func, "<stack " .. level .. " function>")
      local i = 1
      while true do
        local name, value = debug.getlocal(object, level, i)
        if name == nil then
          break
        end
        step(value, "<stack " .. level .. " local " .. name .. ">")
        i = i + 1
      end
      level = level + 1
    end
  end
end

local collectable = {table = true, ["function"] = true, userdata = true, thread = true}

-- For each object still reached of those in targets (a table whose keys are the objects, weak or not), a line
-- "NAME: PATH" (NAME from names(object)), the shortest path from "registry" or "_G"; the empty list when none is
-- reached. The targets table itself and the running thread's stack are not walked.
function Reach.paths(targets, names)
  local parent = {[targets] = false}
  local found = {}
  local queue, first = {}, 1
  local function visit(value, from, via)
    if collectable[type(value)] and parent[value] == nil then
      parent[value] = {from = from, via = via}
      queue[#queue + 1] = value
      if targets[value] ~= nil then
        found[#found + 1] = value
      end
    end
  end
  visit(debug.getregistry(), nil, "registry")
  visit(_G, nil, "_G")
  while first <= #queue do
    local object = queue[first]
    queue[first] = false
    first = first + 1
    eachHeld(object, function(value, via)
      visit(value, object, via)
    end)
  end
  local lines = {}
  for _, object in ipairs(found) do
    local steps, at = {}, object
    while at do
      table.insert(steps, 1, parent[at].via)
      at = parent[at].from
    end
    lines[#lines + 1] = (names and names(object) or tostring(object)) .. ": " .. table.concat(steps, " ")
  end
  table.sort(lines)
  return lines
end

return Reach
