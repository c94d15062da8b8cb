-- The script side of localisation: "$$$/" keys through the bindings' Localize, argument places and link markers.
require "util.InheritanceUtils"

local Localizer = extends(nil)

local Localize = require("qellua.qelString").Localize

-- The key's text; each "{i}" becomes tostring of the i-th extra argument, inserted as it stands.
function Localizer:localString(key, ...)
  local text = Localize(key) or key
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

-- The text split at its link markers "@{link}": the plain parts, each link's text followed by its
-- argument when one is given (the first argument goes with the last marker), in reading order.
function Localizer:expandLinkString(text, ...)
  local arguments = {...}
  local markers = {}
  local position = 1
  while true do
    local first, last, link = string.find(text, "@{([^}]*)}", position)
    if not first then
      break
    end
    markers[#markers + 1] = {first = first, last = last, link = link}
    position = last + 1
  end
  if #markers == 0 then
    return {text}
  end
  local parts = {}
  local tailStart = #text + 1
  for n = #markers, 1, -1 do
    local marker = markers[n]
    table.insert(parts, 1, string.sub(text, marker.last + 1, tailStart - 1))
    local argument = arguments[#markers - n + 1]
    if argument ~= nil then
      table.insert(parts, 1, argument)
    end
    table.insert(parts, 1, marker.link)
    tailStart = marker.first
  end
  table.insert(parts, 1, string.sub(text, 1, tailStart - 1))
  return parts
end

local goURLs = {
  pelisca_forum = "$$$/tavrel/app/GoURL/pelisca_forum=https://forums.pelisca.example/",
  pelisca_getting_started = "$$$/tavrel/app/GoURL/pelisca_getting_started=https://www.pelisca.example/start/",
  pelisca_help = "$$$/tavrel/app/GoURL/pelisca_help=https://help.pelisca.example/",
}

-- The localised web address of a help page, or nil for an unknown type.
function Localizer:getLocalizedGoURL(type)
  local key = goURLs[type]
  return key and self:localString(key)
end

return Localizer
