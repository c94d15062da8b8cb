-- Command handlers: the focused tab's handler against the default, and removal by reference.
local Check = require "tests.Check"
local CmdHandlerManager = require "managers.CmdHandlerManager"

-- A manager whose focused tab type is focus.type, and a log of the handlers that ran.
local function manager(focus)
  local handlers = CmdHandlerManager:new({copy = {}, find = {}})
  handlers.getFocusedTabType = function() return focus.type end
  return handlers
end

return {
  {
    name = "the focused tab's handler runs, the default for other tabs and none",
    cases = {
      {"Sampler", "sampler", false},
      {"TraceLog", "default", true},
      {nil, "default", true},
    },
    run = function(case)
      local ran = {}
      local handlers = manager({type = case[1]})
      handlers:add(nil, "copy", function(...) ran[#ran + 1] = {"default", ...} end, function() return true end)
      handlers:add("Sampler", "copy", function(...) ran[#ran + 1] = {"sampler", ...} end, function() return false end)
      handlers:execute("copy", 1, "two")
      Check.same(ran, {{case[2], 1, "two"}})
      Check.equal(handlers:isEnabled("copy"), case[3])
    end,
  },
  {
    name = "without a matching handler nothing runs and the command is disabled",
    run = function()
      local handlers = manager({type = "Sampler"})
      handlers:add("TraceLog", "find", function() error("must not run") end, function() return true end)
      handlers:execute("find")
      Check.equal(handlers:isEnabled("find"), false)
      Check.equal(handlers:isEnabled("unknown"), false)
      handlers:execute("unknown")
    end,
  },
  {
    name = "references remove the first matching record only",
    run = function()
      local focus = {type = "Sampler"}
      local handlers = manager(focus)
      local ran = {}
      local defaultRef = handlers:add(nil, "copy", function() ran[#ran + 1] = "default" end)
      local samplerRef = handlers:add("Sampler", "copy", function() ran[#ran + 1] = "first" end)
      handlers:add("Sampler", "copy", function() ran[#ran + 1] = "second" end)
      Check.same({defaultRef, samplerRef}, {":copy", "Sampler:copy"})
      for _, ref in ipairs({nil, "copy", "Sampler:", "Sampler:none", 12, "Tracer:copy"}) do
        handlers:remove(ref)
      end
      Check.equal(#handlers.handlers.copy, 3, "nothing removed by references that match nothing")
      handlers:remove(samplerRef)
      handlers:execute("copy")
      handlers:remove(defaultRef)
      focus.type = "Tracer"
      handlers:execute("copy")
      Check.same(ran, {"second"})
    end,
  },
}
