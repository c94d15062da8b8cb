-- What the program's start-up and bootstrap give the script modules, standing in for the script tests:
-- the PeliscaApp skeleton, to which tests and telemetry-script --app add the managers.
require "util.InheritanceUtils"

if not General.getNumberSeparators then
  function General.getNumberSeparators()
    return {decimalSeparator = ".", thousandSeparator = ","}
  end
end

PeliscaApp = {localizer = require("util.Localizer"):new(), idleListeners = {}}
PeliscaApp.preferences = require("configuration.OptimizePreferences"):new()

return PeliscaApp
