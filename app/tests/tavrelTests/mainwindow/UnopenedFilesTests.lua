-- Files that cannot be opened, through File > Open and through the call a file named on the command line or handed
-- over by a second start takes: each is told once with the file and the system's reason, and no session is added.
-- Run by unopened.sh, which lowers the limit of open files and, for root, takes away the right to read any file.
local Check = require "tests.Check"
local Support = require "mainwindow.Support"

local FileCommands = require "commands.FileCommands"

local function shell(command)
  Check.equal(os.execute(command), 0, command)
end

-- Every descriptor the program may still open taken, for `f`; given back however f ends.
local function withoutDescriptors(f)
  local taken = {}
  repeat
    local file = io.open("/dev/null", "rb")
    taken[#taken + 1] = file
  until not file
  local done, problem = Harness.protected(f)
  for _, file in ipairs(taken) do
    file:close()
  end
  if not done then
    error(problem, 0)
  end
end

local function unreadable(path)
  Support.kvl("unreadable", 3)
  shell(string.format("mv %q %q && chmod 000 %q", Support.folder .. "/unreadable.kvl", path, path))
  local file = io.open(path, "rb")
  if file then
    file:close()
    Check.skip("this user reads a file of mode 000; unopened.sh takes that right away")
  end
end

-- File > Open through its dialog (which itself needs descriptors, so not without them), the open of a chosen file
-- (File > Open's after its dialog, and Open Recent's), and the command line's.
local entries = {
  {name = "File > Open", dialog = true, open = function(path)
    Harness.respond(function(d) return d.kind == "open" and path or nil end)
    return FileCommands.openFile()
  end},
  {name = "the open of a chosen file", open = function(path) return FileCommands.openFile(path) end},
  {name = "the command line's call", open = function(path) return Optimize_openFileFromOS(path) end},
}

-- The entry's open of a file of the case: refused, told once with the file and the reason, logged, no session.
local function opensNot(case, entry)
  local path = Support.folder .. "/unopened-" .. case.name:gsub(" ", "-") .. ".kvl"
  shell(string.format("rm -rf %q", path))
  case.make(path)
  local opened
  local told = Support.telling({}, function()
    if case.hog then
      withoutDescriptors(function() opened = entry.open(path) end)
    else
      opened = entry.open(path)
    end
  end)
  local what = entry.name .. " of a file " .. case.name
  Check.equal(opened, false, what)
  Check.same(told, {string.format("\"%s\" could not be opened: %s.", path, case.reason)}, what .. ": told")
  Check.equal(#PeliscaApp.runManager.runs, 0, what .. ": sessions")
  Check.isTrue(Support.logged("Not opened: " .. path .. ": " .. case.reason), what .. ": logged")
end

local tests = {}

tests[#tests + 1] = {
  name = "File > Open and the command line's call tell each file they cannot open and why, and add no session",
  cases = {
    {name = "not readable", reason = "Permission denied", make = unreadable},
    {name = "a folder", reason = "Is a directory", make = function(path) shell(string.format("mkdir %q", path)) end},
    {name = "missing", reason = "No such file or directory", make = function() end},
    {name = "a named pipe", reason = "Not a regular file",
     make = function(path) shell(string.format("mkfifo %q", path)) end},
    {name = "too many open files", reason = "Too many open files", hog = true,
     make = function(path) shell(string.format("mv %q %q", Support.kvl("unopened", 3), path)) end},
  },
  run = function(case)
    if not os.getenv("MAINWINDOW_UNOPENED") then
      Check.skip("runs through unopened.sh, which lowers the limit of open files")
    end
    Support.closeAll()
    for _, entry in ipairs(entries) do
      if not (case.hog and entry.dialog) then
        opensNot(case, entry)
      end
    end
  end,
}

return tests
