-- Writes a value as script text that rebuilds it: tables as constructors with their keys sorted
-- (by type name, then by value), one line per key, indented by tabs; strings quoted with %q,
-- infinities as 1 / 0 and NaN as 0 / 0. Returns the archiving function.
os.setlocale("C", "numeric")

local format, rep, concat, sort = string.format, string.rep, table.concat, table.sort
local huge = math.huge
local error, ipairs, next, rawget, tonumber, tostring, type = error, ipairs, next, rawget, tonumber, tostring, type

local unnamed = {
  ["and"] = true, ["break"] = true, ["do"] = true, ["else"] = true, ["elseif"] = true, ["end"] = true,
  ["false"] = true, ["for"] = true, ["function"] = true, ["if"] = true, ["in"] = true, ["local"] = true,
  ["nil"] = true, ["not"] = true, ["or"] = true, ["repeat"] = true, ["return"] = true, ["then"] = true,
  ["true"] = true, ["until"] = true, ["while"] = true, arg = true, self = true,
}

local function isIdentifier(key)
  return type(key) == "string" and key:find("^[%a_][%w_]*$") ~= nil and not unnamed[key]
end

-- The shortest of %.14g and %.17g that reads back as the same number.
local function number(n)
  if n ~= n then
    return "0 / 0"
  elseif n == huge then
    return "1 / 0"
  elseif n == -huge then
    return "-1 / 0"
  end
  local text = format("%.14g", n)
  if tonumber(text) ~= n then
    text = format("%.17g", n)
  end
  return text
end

local function scalar(value)
  local kind = type(value)
  if kind == "string" then
    return format("%q", value)
  elseif kind == "number" then
    return number(value)
  elseif kind == "boolean" or kind == "nil" then
    return tostring(value)
  end
end

local function before(a, b)
  local ta, tb = type(a), type(b)
  if ta ~= tb then
    return ta < tb
  elseif ta == "boolean" then
    return not a and b
  end
  return a < b
end

local function sortedKeys(t)
  local keys = {}
  for key in next, t do
    local kind = type(key)
    if kind ~= "string" and kind ~= "number" and kind ~= "boolean" then
      error("can't write key with type " .. kind .. ": " .. tostring(key), 0)
    end
    keys[#keys + 1] = key
  end
  sort(keys, before)
  return keys
end

-- The number of consecutive integer keys from 1, written without their keys.
local function listLength(t)
  local n = 0
  while rawget(t, n + 1) ~= nil do
    n = n + 1
  end
  return n
end

local write

local function writeTable(out, t, depth, path)
  if path[t] then
    error("Cannot save a table that holds itself", 0)
  end
  path[t] = true
  local length, indent = listLength(t), rep("\t", depth + 1)
  out[#out + 1] = "{\n"
  for _, key in ipairs(sortedKeys(t)) do
    out[#out + 1] = indent
    local positional = type(key) == "number" and key >= 1 and key <= length and key % 1 == 0
    if not positional then
      out[#out + 1] = isIdentifier(key) and key or "[" .. scalar(key) .. "]"
      out[#out + 1] = " = "
    end
    write(out, rawget(t, key), depth + 1, path)
    out[#out + 1] = ",\n"
  end
  out[#out + 1] = rep("\t", depth) .. "}"
  path[t] = nil
end

function write(out, value, depth, path)
  if type(value) == "table" then
    return writeTable(out, value, depth, path)
  end
  local text = scalar(value)
  if not text then
    error("Cannot save a " .. type(value), 0)
  end
  out[#out + 1] = text
end

return function(value)
  local out = {}
  write(out, value, 0, {})
  return concat(out)
end
