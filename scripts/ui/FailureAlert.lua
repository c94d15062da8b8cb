-- A failure the user is told of in a stop alert; in unit-test runs it goes to the test harness instead.
local Alert = require "qellua.uisupport.Alert"

local FailureAlert = {}

function FailureAlert.tell(title, message)
  if UnitTest then
    Unittests_handleException(message)
  else
    Alert.Show(Alert.TypeOk, Alert.IconStop, title, message)
  end
end

return FailureAlert
