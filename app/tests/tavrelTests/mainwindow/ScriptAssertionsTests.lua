-- Assertions in test runs, and the Debug menu's commands that rely on assert giving its arguments back: Dump
-- Friendly Names writes its file, Run Script... runs the script chosen.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Support = require "mainwindow.Support"

local ids = require("commands.AppCmdAttachment").commandIDs

-- The files of the debug output folder whose names start with the prefix.
local function debugFiles(prefix)
  local folder = General.getDebugOutputPath("probe", ".txt"):match("^(.*)/")
  local files = {}
  for path in io.popen(string.format("ls %q", folder)):lines() do
    if path:sub(1, #prefix) == prefix then
      files[#files + 1] = folder .. "/" .. path
    end
  end
  return files
end

return {
  {
    name = "a test run keeps the real assert",
    run = function()
      Check.fails(function() assert(false, "kept in test runs") end, "kept in test runs")
      Check.same({pcall(assert, 1, "two")}, {true, 1, "two"})
    end,
  },
  {
    name = "Dump Friendly Names writes a line per metric rule",
    run = function()
      local before = #debugFiles("friendlynames")
      Support.post(ids.DUMP_FRIENDLY_NAMES)
      Check.isTrue(Waiting.on(function() return #debugFiles("friendlynames") > before end), "a names file")
      local file = debugFiles("friendlynames")[before + 1]
      local lines = Waiting.on(function()
        local text = io.open(file):read("*a")
        return text:find("\n$") and text
      end)
      Check.isTrue(lines and lines:find("^[^,\n]+,[^\n]+\n") ~= nil, "name and friendly name: " .. tostring(lines))
    end,
  },
  {
    name = "Run Script... runs the script chosen in the dialog",
    run = function()
      local script = Support.file("chosen.lua", "debugScriptRan = (debugScriptRan or 0) + 1")
      local offered
      Harness.respond(function(d)
        if d.kind == "open" then
          offered = d.title
          return {script}
        end
      end)
      debugScriptRan = nil
      Support.post(ids.DEBUG_RUN_LUA)
      Check.isTrue(Waiting.on(function() return debugScriptRan end), "the script ran")
      Check.same({debugScriptRan, offered}, {1, "Select Lua Script"})
    end,
  },
}
