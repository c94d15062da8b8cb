-- The script side of localisation: "$$$/" keys through the bindings' Localize, with argument places filled.
require "util.InheritanceUtils"

local Localizer = extends(nil)

local found, qelString = pcall(require, "qellua.qelString")
local Localize = found and type(qelString) == "table" and qelString.Localize or nil

-- The key's text; each "{i}" becomes tostring of the i-th extra argument, inserted as it stands.
function Localizer:localString(key, ...)
  local text = Localize and Localize(key) or key
  local count = select("#", ...)
  if count == 0 then
    return text
  end
  local arguments = {...}
  return (string.gsub(text, "{(%d+)}", function(digits)
    local i = tonumber(digits)
    if i >= 1 and i <= count and tostring(i) == digits then
      return tostring(arguments[i])
    end
  end))
end

return Localizer
