-- The files a user's command could not write: one alert per command, whatever it wrote and how often it failed.
local Alert = require "qellua.uisupport.Alert"
local Check = require "tests.Check"
local WriteFailures = require "managers.WriteFailures"

-- Runs f where failures show alerts, with the console log kept; the alerts' messages and the lines logged.
local function shown(f)
  local unitTest, log, logged = UnitTest, General.log, {}
  UnitTest = nil
  General.log = function(text) logged[#logged + 1] = text end
  Alert.reset()
  local ok, problem = pcall(f)
  UnitTest, General.log = unitTest, log
  if not ok then
    error(problem, 0)
  end
  local messages = {}
  for _, alert in ipairs(Alert.shown) do
    messages[#messages + 1] = alert.message
  end
  return messages, logged
end

local function told(path, reason)
  return "\"" .. path .. "\" could not be saved: " .. reason .. "."
end

return {
  {
    name = "a command's failed writes are told in one alert, each file once in the order they failed",
    run = function()
      local reasons = {"No space left on device", "Read-only file system"}
      for round = 1, 20 do
        local files, failed, attempts = {}, {}, math.random(0, 30)
        for i = 1, math.random(1, 4) do
          files[i] = "/config/Pelisca/file" .. i .. ".json"
        end
        local reason = reasons[round % 2 + 1]
        local messages, logged = shown(function()
          WriteFailures.telling("Title", function()
            for _ = 1, attempts do
              local path = files[math.random(#files)]
              if not failed[path] then
                failed[#failed + 1], failed[path] = path, true
              end
              WriteFailures.note(path, reason)
            end
          end)
        end)
        local expected = {}
        for _, path in ipairs(failed) do
          expected[#expected + 1] = told(path, reason)
        end
        Check.same(messages, attempts > 0 and {table.concat(expected, "\n")} or {}, "round " .. round)
        Check.equal(#logged, attempts, "every failure logged")
      end
    end,
  },
  {
    name = "work within a command adds to its alert; a failure outside any command is only logged; a raise is told",
    run = function()
      local messages, logged = shown(function()
        WriteFailures.note("/config/before.json", "No space left on device")
        WriteFailures.telling("Outer", function()
          WriteFailures.telling("Inner", function() WriteFailures.note("/config/a.json", "Read-only file system") end)
          WriteFailures.note("/config/b.json", "Read-only file system")
        end)
      end)
      Check.same(messages, {told("/config/a.json", "Read-only file system") .. "\n"
        .. told("/config/b.json", "Read-only file system")})
      Check.equal(#logged, 3)
      local raised
      messages = shown(function()
        raised = select(2, pcall(WriteFailures.telling, "Raising", function()
          WriteFailures.note("/config/c.json", "Input/output error")
          error("stopped", 0)
        end))
      end)
      Check.same({messages, raised}, {{told("/config/c.json", "Input/output error")}, "stopped"})
      Check.same(shown(function() Check.equal(WriteFailures.telling("Fine", function() return 7 end), 7) end), {})
    end,
  },
}
