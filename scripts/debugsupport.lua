-- Source-level debugging: with DEBUG_SUPPORT on and SOURCE_ROOT set, scripts load from files whose text is handed
-- to the debugger. The program sets DEBUG_SUPPORT false, which leaves everything as it is.
local debugSupport = require "qellua.debugSupport"

if DEBUG_SUPPORT == nil then
  DEBUG_SUPPORT = true
end

local function captured(chunk, source, name)
  local environment = setmetatable({["< code chunk >"] = source, ["< chunk name >"] = name},
                                   {__index = getfenv(chunk), __newindex = getfenv(chunk)})
  setfenv(chunk, environment)
  debugSupport.captureCode(source, "@" .. name)
  return chunk
end

local function readWhole(name)
  local file = io.open(name, "rb")
  if not file then
    return nil
  end
  local text = file:read("*a")
  file:close()
  return text
end

if DEBUG_SUPPORT and SOURCE_ROOT then
  local bootstrap = SOURCE_ROOT .. "bootstrap.lua"
  local text = readWhole(bootstrap)
  if text then
    -- Level 3: the chunk that required this module.
    local running = getfenv(3)
    local environment = setmetatable({["< code chunk >"] = text, ["< chunk name >"] = bootstrap},
                                     {__index = running, __newindex = running})
    setfenv(3, environment)
    debugSupport.captureCode(text, "@" .. bootstrap)
  end
  local plainLoadfile = loadfile
  dofile = function()
    local chunk, problem = plainLoadfile(bootstrap)
    if not chunk then
      error(problem, 2)
    end
    return chunk()
  end
  loadfile = function(name)
    local chunk, problem = plainLoadfile(name)
    if not chunk then
      return nil, problem
    end
    return captured(chunk, readWhole(name) or "", name)
  end
  table.insert(package.loaders, 2, function(module)
    local path = string.gsub(module, "%.", PATH_SEPARATOR)
    for pattern in string.gmatch(package.path, "[^;]+") do
      local chunk = loadfile((string.gsub(pattern, "%?", path)))
      if chunk then
        return chunk
      end
    end
  end)
end

return {}
