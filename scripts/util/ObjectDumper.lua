-- A debug listing of every table, function and userdata reachable from the globals and the registry.
local ObjectDumper = {}

local function sortedKeyNames(t)
  local names = {}
  for key in pairs(t) do
    local name = tostring(key)
    if string.sub(name, 1, 2) ~= "__" then
      names[#names + 1] = name
    end
  end
  table.sort(names)
  local text = {}
  for i, name in ipairs(names) do
    text[i] = name .. "_"
  end
  return table.concat(text)
end

local function cut(text)
  if #text > 100 then
    return string.sub(text, 1, 100) .. "..."
  end
  return text
end

local function typeName(value)
  local kind = type(value)
  if kind == "table" then
    return cut("_" .. sortedKeyNames(value))
  elseif kind == "userdata" then
    local meta = getmetatable(value)
    return cut("userdata: " .. (type(meta) == "table" and sortedKeyNames(meta) or ""))
  end
  local info = debug.getinfo(value, "S")
  if info.what == "C" then
    return "C()"
  end
  return cut("Lua() " .. tostring(info.source) .. " : " .. tostring(info.linedefined))
end

-- Writes one line per object through out; an object met again is shown in brackets and not followed.
local function dump(out, name, value, depth, printed)
  local kind = type(value)
  if kind ~= "table" and kind ~= "function" and kind ~= "userdata" then
    return
  end
  local prefix = string.rep(".   ", depth) .. tostring(name) .. ": "
  if printed[value] then
    out(prefix .. "[" .. typeName(value) .. "]")
    return
  end
  printed[value] = true
  out(prefix .. typeName(value))
  if kind == "table" then
    for key, child in pairs(value) do
      dump(out, key, child, depth + 1, printed)
    end
  elseif kind == "function" then
    local i = 1
    while true do
      local upName, upValue = debug.getupvalue(value, i)
      if upName == nil then
        break
      end
      dump(out, upName, upValue, depth + 1, printed)
      i = i + 1
    end
  end
end

-- Prints the globals and the registry (through out, default print).
function ObjectDumper.dumpLuaObjects(self, out)
  out = out or print
  local printed = {}
  out("----------")
  dump(out, "global", _G, 0, printed)
  out("----------")
  dump(out, "registry", debug.getregistry(), 0, printed)
end

return ObjectDumper
