-- Stand-in of the bindings' alerts: Show records each alert and answers from a script of responses.
local Alert = {
  IconNone = 0, IconStop = 1, IconQuestion = 2, IconCaution = 3, IconNote = 4,
  TypeOk = 0, TypeOkCancel = 1, TypeAbortRetryIgnore = 2, TypeYesNoCancel = 3, TypeYesNo = 4, TypeRetryCancel = 5,
  ResponseOk = 0, ResponseCancel = 1, ResponseAbort = 2, ResponseIgnore = 3, ResponseYes = 4, ResponseNo = 5,
  ResponseRetry = 6,
}

-- shown: {type, icon, title, message} per alert; answers: what the next alerts answer, in order, each a
-- response or a function(alert) giving one (run while the alert is open). With none left an alert
-- answers nothing, as a silenced one does.
function Alert.reset(answers)
  Alert.shown = {}
  Alert.answers = answers or {}
end

function Alert.Show(alertType, icon, title, message)
  local alert = {type = alertType, icon = icon, title = title, message = message}
  table.insert(Alert.shown, alert)
  local answer = table.remove(Alert.answers, 1)
  if type(answer) == "function" then
    return answer(alert)
  end
  return answer
end

-- A caution alert with an OK button only, recorded with the icon it shows.
function Alert.ShowCaution(title, message)
  table.insert(Alert.shown, {type = Alert.TypeOk, icon = Alert.IconCaution, title = title, message = message})
  return true
end

Alert.reset()

return Alert
