-- Stand-in of the application commands' browser requests: sendToWebkit records what it is given.
local AppCmdAttachment = {}

AppCmdAttachment.startWebkitTimelineCommands = {
  "{\"method\":\"Timeline.start\",\"id\":30}",
}
AppCmdAttachment.startWebkitProfilerCommands = {
  "{\"method\":\"Profiler.enable\",\"id\":40}",
  "{\"method\":\"Profiler.start\",\"id\":41}",
}

-- sent: {requests, runId} per call.
AppCmdAttachment.sent = {}

function AppCmdAttachment.sendToWebkit(requests, runId)
  table.insert(AppCmdAttachment.sent, {requests = requests, runId = runId})
end

return AppCmdAttachment
