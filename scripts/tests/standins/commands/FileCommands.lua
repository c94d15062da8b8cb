-- Stand-in of the file commands: save records the run id and answers from a script of results.
local FileCommands = {}

-- saved: the run ids saved, in order; results: what the next saves answer (true when none is left).
function FileCommands.reset(results)
  FileCommands.saved = {}
  FileCommands.results = results or {}
end

function FileCommands.save(runId)
  table.insert(FileCommands.saved, runId)
  local result = table.remove(FileCommands.results, 1)
  if result == nil then
    return true
  end
  return result
end

FileCommands.reset()

return FileCommands
