-- Stand-in of the bindings' file utilities over the io library, with the results of the native module.
local FileUtils = {}

function FileUtils.FileExists(path)
  local file = io.open(path, "rb")
  if file then
    file:close()
  end
  return file ~= nil
end

function FileUtils.GetFilenameFromPath(path)
  return (string.match(path, "([^/\\]*)$"))
end

-- At most maxBytes bytes from the start, up to the first zero byte; nil when the file cannot be opened.
function FileUtils.ReadFile_String(path, maxBytes)
  local file = io.open(path, "rb")
  if not file then
    return nil
  end
  local text = file:read(maxBytes) or ""
  file:close()
  return (string.match(text, "^[^%z]*"))
end

-- The text up to its first zero byte; false and the system's reason when the file cannot be opened.
function FileUtils.WriteFile_String(path, text)
  local file, problem = io.open(path, "wb")
  if not file then
    return false, string.match(problem or "", ": ([^:]*)$") or problem
  end
  file:write((string.match(text, "^[^%z]*")))
  file:close()
  return true
end

function FileUtils.DeleteFile(path)
  local done, message = os.remove(path)
  if done then
    return true
  end
  return false, message
end

return FileUtils
