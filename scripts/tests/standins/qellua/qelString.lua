-- Stand-in of the bindings' string module: Localize gives a key's default text with its "#{hhhh}" characters in UTF-8.
local qelString = {}

local function utf8Char(code)
  if code < 0x80 then
    return string.char(code)
  elseif code < 0x800 then
    return string.char(0xC0 + math.floor(code / 0x40), 0x80 + code % 0x40)
  end
  return string.char(0xE0 + math.floor(code / 0x1000), 0x80 + math.floor(code / 0x40) % 0x40, 0x80 + code % 0x40)
end

-- The text after the first "=" (a text without one as it is); nothing for the empty key.
function qelString.Localize(key)
  if key == "" then
    return
  end
  local text = key:match("^[^=]*=(.*)$") or key
  return (text:gsub("#{(%x%x?%x?%x?)}", function(hex)
    return utf8Char(tonumber(hex, 16))
  end))
end

return qelString
