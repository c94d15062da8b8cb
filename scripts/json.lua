-- The JSON module over the embedded dkjson: encode as dkjson has it, decode raising an error on malformed text.
local codec = require "json.dkjson"

local json = {}
for name, value in pairs(codec) do
  json[name] = value
end

-- The value of the text (nil for "null"); malformed text raises its position and reason.
function json.decode(text, position, nullValue, ...)
  local value, after, message = codec.decode(text, position, nullValue, ...)
  if message then
    error("malformed JSON: " .. tostring(message), 2)
  end
  return value, after
end

return json
