-- Builds the kernel configuration tree from the files config.lua and config.lua.txt of the
-- application folder, then of the application-data folder; each file is a script that assigns
-- tables to top-level names (namespaces).
local native = ...
local areNativeSwitchesInited = assert(native.areNativeSwitchesInited, "areNativeSwitchesInited")
local setNativeSwitch = assert(native.setNativeSwitch, "setNativeSwitch")
local child = assert(native.child, "child")
local getAppDir = assert(native.getAppDir, "getAppDir")
local getAppDataDir = assert(native.getAppDataDir, "getAppDataDir")

local collected = {}

-- What the files see: a missing namespace reads as a new one, kept; only tables can be assigned
-- at the top level.
local reading = setmetatable({}, {
  __index = function(_, key)
    local namespace = collected[key]
    if namespace == nil then
      namespace = {}
      collected[key] = namespace
    end
    return namespace
  end,
  __newindex = function(_, key, value)
    if type(value) == "table" then
      collected[key] = value
    else
      print("KrConfiguration", "WARN", "ignoring non-table top level entry", tostring(key))
    end
  end,
  __call = function()
    return collected
  end,
})

local function readFile(path)
  local file = io.open(path)
  if not file then
    return nil, "missing"
  end
  local text = file:read("*a")
  file:close()
  return text
end

local function loadFile(path)
  local text, message = readFile(path)
  if not text then
    return
  end
  local chunk
  chunk, message = loadstring(text, "config.lua")
  if chunk then
    setfenv(chunk, reading)
    local ok
    ok, message = pcall(chunk)
    if ok then
      return
    end
  end
  print("KrConfiguration", "WARN", "Could not load file: ", path, message)
end

for _, folder in ipairs({ getAppDir() or false, getAppDataDir() or false }) do
  for _, name in ipairs({ "config.lua", "config.lua.txt" }) do
    local path = child(folder or nil, name)
    if path then
      loadFile(path)
    end
  end
end

local tree = reading()
setmetatable(tree, {
  __index = function()
    return {}
  end,
})

if not areNativeSwitchesInited() then
  for name, value in pairs(tree.nativeSwitches) do
    setNativeSwitch(name, value)
  end
end

return tree
