-- Numbers take the German separators of the user's locale; time labels and the script's own numbers do not.
local Check = require "tests.Check"
local FormatUtils = require "util.FormatUtils"

local function requireGerman()
  local separators = General.getNumberSeparators()
  if separators.decimalSeparator ~= "," then
    Check.skip("not running under the German locale")
  end
  Check.equal(separators.thousandSeparator, ".")
end

return {
  {
    name = "separators of numbers, percentages and units",
    run = function()
      requireGerman()
      Check.equal(FormatUtils.formatCommas(1234567.25, 2), "1.234.567,25")
      Check.equal(FormatUtils.formatPercent(12.345), "1.234%")
      local preferences = PeliscaApp.preferences
      local saved = preferences:get("timeUnits")
      preferences:set("timeUnits", "millis")
      local text = FormatUtils.numberToUnitString(1234567890, true, "time", 1)
      preferences:set("timeUnits", saved)
      Check.equal(text, "1.234.567,9 ms")
    end,
  },
  {
    name = "time labels and the script's numbers stay as they are",
    run = function()
      requireGerman()
      Check.equal(FormatUtils.msToRulerLabel(3723004), "1:02:03.004")
      Check.equal(FormatUtils.msToHMSM(61001), "01:01.001")
      Check.equal(FormatUtils.msToHMS(3723004), "01:02:03")
      Check.equal(tostring(1.5), "1.5")
      Check.equal(string.format("%.2f", 2.5), "2.50")
    end,
  },
}
