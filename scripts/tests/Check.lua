-- Checks for the script tests: each raises an error naming the difference at the caller's line.
local Check = {}

local function show(value)
  if type(value) == "string" then
    return string.format("%q", value)
  end
  return tostring(value)
end

local function fail(message, label)
  error((label and label .. ": " or "") .. message, 3)
end

function Check.equal(actual, expected, label)
  if actual ~= expected then
    fail("got " .. show(actual) .. ", expected " .. show(expected), label)
  end
end

function Check.isTrue(value, label)
  if not value then
    fail("got " .. show(value) .. ", expected a true value", label)
  end
end

-- Where two values differ, as a path of keys, or nil when they are equal table by table.
local function difference(actual, expected, path)
  if type(actual) ~= "table" or type(expected) ~= "table" then
    if actual ~= expected then
      return path .. ": got " .. show(actual) .. ", expected " .. show(expected)
    end
    return nil
  end
  for key, value in pairs(expected) do
    local found = difference(actual[key], value, path .. "[" .. show(key) .. "]")
    if found then
      return found
    end
  end
  for key, value in pairs(actual) do
    if expected[key] == nil then
      return path .. "[" .. show(key) .. "]: got " .. show(value) .. ", expected nil"
    end
  end
  return nil
end

function Check.same(actual, expected, label)
  local found = difference(actual, expected, "value")
  if found then
    fail(found, label)
  end
end

-- f() must raise an error whose text holds `text`.
function Check.fails(f, text, label)
  local ok, message = pcall(f)
  if ok then
    fail("no error, expected one holding " .. show(text), label)
  end
  if not string.find(tostring(message), text, 1, true) then
    fail("error " .. show(tostring(message)) .. " does not hold " .. show(text), label)
  end
end

-- Ends the current case as skipped. Script errors arrive as text, so the reason carries a marker.
Check.skipMarker = "skipped: "

function Check.skip(reason)
  error(Check.skipMarker .. reason, 0)
end

return Check
