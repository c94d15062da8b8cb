-- Named loggers with levels, writing through the bindings' log when it is there, else to standard error.
local logger = {
  LOG_LEVEL_OFF = -1,
  LOG_LEVEL_FATAL = 0,
  LOG_LEVEL_ERROR = 1,
  LOG_LEVEL_WARN = 2,
  LOG_LEVEL_INFO = 3,
  LOG_LEVEL_DEBUG = 4,
  LOG_LEVEL_TRACE = 5,
}

local found, qelLogging = pcall(require, "qellua.qelLogging")
local doLogMessage = found and type(qelLogging) == "table" and qelLogging.doLogMessage
  or function(text) io.stderr:write(text, "\n") end

-- The sink every logger writes to; tests replace it.
logger.write = doLogMessage

local Logger = {}
Logger.__index = Logger

local loggers = {}

local function defineLevel(method, level, tag)
  Logger[method] = function(self, message, ...)
    if self.level < level then
      return
    end
    local text = tostring(message)
    if select("#", ...) > 0 then
      text = string.format(text, ...)
    end
    logger.write(tag .. self.name .. ") " .. text)
  end
end

defineLevel("fatal", logger.LOG_LEVEL_FATAL, "FATAL (")
defineLevel("error", logger.LOG_LEVEL_ERROR, "ERROR (")
defineLevel("warn", logger.LOG_LEVEL_WARN, "WARN  (")
defineLevel("info", logger.LOG_LEVEL_INFO, "INFO  (")
defineLevel("debug", logger.LOG_LEVEL_DEBUG, "DEBUG (")
defineLevel("trace", logger.LOG_LEVEL_TRACE, "TRACE (")

function Logger:setLevel(level)
  self.level = level
end

-- The logger of that name, made on first use at level TRACE; nil (and a fatal message) for no name.
function logger.obtain(name)
  if name == nil then
    logger.obtain("log"):fatal("log:obtain must be called with a non-nil name")
    return nil
  end
  local found = loggers[name]
  if not found then
    found = setmetatable({name = tostring(name), level = logger.LOG_LEVEL_TRACE}, Logger)
    loggers[name] = found
  end
  return found
end

return logger
