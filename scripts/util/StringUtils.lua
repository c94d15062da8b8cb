-- String helpers of the script modules: the platform's line end and splitting at separators.
local qelTypes = require "qellua.qelcore.qelTypes"

local StringUtils = {}

StringUtils.newline = qelTypes.QEL_OS_Flag_THIS_ONE == qelTypes.QEL_OS_Flag_WIN and "\r\n" or "\n"

-- The maximal runs of characters outside the class sep; empty fields vanish.
function StringUtils.split(str, sep)
  local fields = {}
  for field in string.gmatch(str, "[^" .. sep .. "]+") do
    fields[#fields + 1] = field
  end
  return fields
end

return StringUtils
