-- Keys typed through the X server reach their commands: each binding of the key map, recorded by the application's
-- command attachment in place of the command.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Support = require "mainwindow.Support"

local commands = require "commands.AppCmdAttachment"

-- xdotool's names of the bindings and the ids they reach.
local bindings = {
  {"ctrl+o", 39005}, {"ctrl+w", 39008}, {"ctrl+shift+w", 39009}, {"ctrl+alt+w", 39010}, {"ctrl+s", 39007},
  {"ctrl+shift+s", 39006}, {"ctrl+c", 42010}, {"ctrl+a", 42001}, {"End", 42005}, {"ctrl+f", 39025},
  {"ctrl+g", 39027}, {"ctrl+shift+g", 39028}, {"ctrl+shift+Right", 39029}, {"ctrl+shift+Left", 39030},
  {"ctrl+l", 39026}, {"ctrl+alt+u", 41001}, {"ctrl+alt+m", 41002}, {"ctrl+alt+shift+k", 41003},
  {"ctrl+alt+shift+m", 41004}, {"ctrl+alt+shift+b", 41005}, {"ctrl+m", 50015}, {"ctrl+grave", 50019},
  {"ctrl+shift+grave", 50020},
}

return {
  {
    name = "each binding of the key map reaches its command",
    run = function()
      local enable, handle = commands.doCommandEnable, commands.doCommandHandle
      local reached = {}
      commands.doCommandEnable = function() return {isHandled = true, isEnabled = true} end
      commands.doCommandHandle = function(_, id)
        reached[#reached + 1] = id
        return {isHandled = true}
      end
      -- Checked once the attachment is itself again: a case that fails leaves it as it was.
      local missed = {}
      for _, binding in ipairs(bindings) do
        local keys, id = binding[1], binding[2]
        reached = {}
        if not Support.keys(keys) or not Waiting.on(function() return #reached > 0 end) or #reached ~= 1 or reached[1] ~= id then
          missed[#missed + 1] = string.format("%s: %s", keys, table.concat(reached, ","))
        end
      end
      commands.doCommandEnable, commands.doCommandHandle = enable, handle
      Check.same(missed, {})
    end,
  },
}
