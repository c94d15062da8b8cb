-- The scheduler's account of a thread or a process (/proc/.../schedstat): the seconds it ran on a processor and the
-- seconds it stood ready to run while others ran.
local Schedstat = {}

-- Seconds run and seconds stood ready of the calling thread, or of the owner of `path` when given; nil where the
-- system does not keep them, or the process has ended.
function Schedstat.read(path)
  local file = io.open(path or "/proc/thread-self/schedstat", "r")
  if not file then
    return nil
  end
  local ran, ready = file:read("*n", "*n")
  file:close()
  if not ran or not ready then
    return nil
  end
  return ran / 1e9, ready / 1e9
end

return Schedstat
