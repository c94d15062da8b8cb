-- The application's commands over runs of real telemetry files: their states with none, one and two runs, the file
-- commands opening and saving, and the go-to-frame, mark and play commands moving the selection.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Support = require "mainwindow.Support"
local readFile = require("dialogs.Support").readFile

local commands = require "commands.AppCmdAttachment"
local FileCommands = require "commands.FileCommands"
local FileUtils = require "qellua.filesupport.FileUtils"
local ids = commands.commandIDs

local function runManager()
  return PeliscaApp.runManager
end

local function current()
  return runManager():currentRun()
end

-- The chain's answer for the command: enabled and checked, nil when no one handled it.
local function state(id)
  local handled, enabled, checked = Harness.command(id)
  if not handled then
    return nil
  end
  return enabled, checked
end

-- The files opened one by one; the runs.
local function openRuns(paths)
  Support.closeAll()
  for _, path in ipairs(paths) do
    Check.isTrue(FileCommands.openFile(path), "opened " .. path)
  end
  Check.equal(#runManager().runs, #paths)
end

local tests = {}

tests[#tests + 1] = {
  name = "states with no, one and two file runs, and ids no one knows left to the chain",
  cases = {
    {name = "no run", runs = 0, enabled = {
      [ids.FILE_OPEN] = true, [ids.FILE_CLOSE] = false, [ids.FILE_CLOSEALL] = false, [ids.FILE_SAVEAS] = false,
      [ids.FILE_SAVE] = false, [ids.EDIT_GO_TO_END] = false, [ids.EDIT_MARK] = false, [ids.SEARCH_GO_TO] = false,
      [ids.WINDOW_NEXT_SESSION] = false, [ids.DEBUG_PLAY_FORWARDS] = false, [ids.SEARCH_NEXT] = false}},
    {name = "one run", runs = 1, enabled = {
      [ids.FILE_CLOSE] = true, [ids.FILE_CLOSEOTHERS] = false, [ids.FILE_SAVEAS] = true, [ids.FILE_SAVE] = false,
      [ids.EDIT_GO_TO_END] = true, [ids.EDIT_MARK] = true, [ids.SEARCH_GO_TO] = true,
      [ids.WINDOW_NEXT_SESSION] = false, [ids.DEBUG_PLAY_FORWARDS] = true, [ids.SEARCH_NEXT] = false}},
    {name = "two runs", runs = 2, enabled = {
      [ids.FILE_CLOSEOTHERS] = true, [ids.FILE_CLOSEALL] = true, [ids.WINDOW_NEXT_SESSION] = true,
      [ids.WINDOW_PREVIOUS_SESSION] = true}},
  },
  run = function(case)
    local paths = {}
    for i = 1, case.runs do
      paths[i] = Support.kvl("states" .. i, 5)
    end
    openRuns(paths)
    for id, expected in pairs(case.enabled) do
      Check.equal(state(id), expected, "command " .. id)
    end
    Check.same({state(ids.WINDOW_CONFIGURATION)}, {true, true}, "the side bar is shown and checked")
    -- The application answers last: every id it does not know is disabled.
    Check.same({state(12345)}, {false, false}, "an unknown id")
    Check.same(commands:doCmdHandle(12345), {isHandled = false})
    Check.equal(state(10001), true, "Open Recent")
  end,
}

tests[#tests + 1] = {
  name = "opening: the open file selects its run, several files make the last current, an empty trace opens nothing",
  run = function()
    local first, second = Support.kvl("first", 5), Support.kvl("second", 7)
    openRuns({first, second})
    local firstRun = runManager().runs[1]
    Check.isTrue(current() ~= firstRun, "the second run is current")
    Check.isTrue(FileCommands.openFile(first))
    Check.equal(#runManager().runs, 2, "no new run")
    Check.isTrue(current() == firstRun, "the open run became current")

    Support.closeAll()
    local offered
    Harness.respond(function(d)
      if d.kind == "open" then
        offered = d.filters
        return {second, first}
      end
    end)
    Support.post(ids.FILE_OPEN)
    Check.isTrue(Waiting.on(function() return #runManager().runs == 2 end), "Open made two runs")
    Check.equal(current().savedAs, first, "the last file's run is current")
    -- Without --debugmenu only telemetry files are offered.
    Check.same({offered[1].extension, offered[2].extension, #offered}, {"kvl", "kvl", 2})

    local trace = Support.file("empty.trace", '{"traceEvents":[]}')
    local told = {}
    local report = Unittests_handleException
    Unittests_handleException = function(message) told[#told + 1] = message end
    Check.equal(FileCommands.openFile(trace), false)
    local toldOnce = Waiting.on(function() return #told == 1 end)
    Unittests_handleException = report
    Check.isTrue(toldOnce, "the empty trace was told")
    Check.equal(#runManager().runs, 2, "the empty trace left no run")
  end,
}

-- A capture followed by the first bytes of its own opening: a file cut inside its last value, as a killed writer leaves
-- it; its path.
local function cutCapture(name, bytes)
  local path = Support.kvl(name, 3)
  local whole = readFile(path)
  local file = io.open(path, "ab")
  file:write(whole:sub(1, bytes))
  file:close()
  return path
end

-- A trace of one event whose JSON breaks after it: a begin makes a run too short to keep, a complete event none.
local function brokenAfterOneEvent(ph)
  return string.format('{"traceEvents":[{"pid":1,"tid":1,"ts":5,"ph":"%s","name":"One"}, ]}', ph)
end

tests[#tests + 1] = {
  name = "Open of several files that do not load tells for each which file it is",
  run = function()
    Support.closeAll()
    local invalid = "A new session can't be opened from \"%s\" because its telemetry data isn't valid."
    local cut = "The file \"%s\" ends inside a value: its last %d bytes were not loaded."
    local short = "A new session can't be opened from \"%s\" because none of its threads holds 10 ms of spans."
    local files = {
      {path = Support.file("recovered 1.kvl", "not telemetry"), told = invalid},
      {path = Support.file("recovered 2.kvl", "nor this"), told = invalid},
      {path = cutCapture("recovered 3", 5), told = cut, lost = 5, opens = true},
      {path = cutCapture("recovered 4", 7), told = cut, lost = 7, opens = true},
      {path = Support.file("not json.trace", "this is no trace"), told = invalid},
      {path = Support.file("empty.trace", ""), told = invalid},
      {path = Support.file("no events.trace", '{"traceEvents": []}'), told = invalid},
      {path = Support.file("broken after a begin.trace", brokenAfterOneEvent("B")), told = invalid},
      {path = Support.file("broken after a complete event.trace", brokenAfterOneEvent("X")), told = invalid},
      {path = Support.file("short.trace", '{"traceEvents":[{"pid":1,"tid":1,"ts":0,"ph":"B","name":"Step"},' ..
        '{"pid":1,"tid":1,"ts":2000,"ph":"E"}]}'), told = short},
    }
    local paths, expected, opened = {}, {}, 0
    for i, file in ipairs(files) do
      paths[i] = file.path
      expected[i] = string.format(file.told, file.path, file.lost)
      opened = opened + (file.opens and 1 or 0)
    end
    Harness.respond(function(d)
      if d.kind == "open" then
        return paths
      end
    end)
    local told = {}
    local report = Unittests_handleException
    Unittests_handleException = function(message) told[#told + 1] = message end
    Support.post(ids.FILE_OPEN)
    local all = Waiting.on(function() return #told >= #files end)
    Unittests_handleException = report
    Check.isTrue(all, "every failure was told: " .. table.concat(told, "\n"))
    -- The loaders tell through the event pump, the open of traces too short to keep at once: the order is not theirs.
    table.sort(told)
    table.sort(expected)
    Check.same(told, expected)
    Check.equal(#runManager().runs, opened, "only the cut files opened, with what they hold whole")
  end,
}

tests[#tests + 1] = {
  name = "a trace whose JSON breaks off after its spans opens them and tells that its end was not loaded",
  run = function()
    Support.closeAll()
    local trace = Support.file("cut.trace", '{"traceEvents":[{"pid":1,"tid":1,"ts":0,"ph":"B","name":"Step"},' ..
      '{"pid":1,"tid":1,"ts":20000,"ph":"E"},{"pid":1,"tid":1,"ts":')
    local told = {}
    local report = Unittests_handleException
    Unittests_handleException = function(message) told[#told + 1] = message end
    local opened = FileCommands.openFile(trace)
    Waiting.on(function() return #told > 0 end)
    Unittests_handleException = report
    Check.isTrue(opened, "the spans before the cut opened")
    Check.equal(#runManager().runs, 1)
    Check.same(told, {string.format("The trace \"%s\" breaks off before its end: the events from where it breaks on " ..
      "were not loaded.", trace)})
  end,
}

-- A trace of threads with spans of the given milliseconds each, one thread per entry.
local function traceOf(threads)
  local events = {}
  for tid, spans in ipairs(threads) do
    local ts = 0
    for _, ms in ipairs(spans) do
      events[#events + 1] = string.format('{"pid":1,"tid":%d,"ts":%d,"ph":"B","name":"Step"}', tid, ts)
      ts = ts + ms * 1000
      events[#events + 1] = string.format('{"pid":1,"tid":%d,"ts":%d,"ph":"E"}', tid, ts)
    end
  end
  return '{"traceEvents":[' .. table.concat(events, ",") .. "]}"
end

tests[#tests + 1] = {
  name = "a trace opens with one current run and one collection however many threads it has; short threads close, " ..
    "collected once",
  run = function()
    Support.closeAll()
    local threads = {{20, 20}, {20}}
    for i = 1, 12 do
      threads[#threads + 1] = {1}
    end
    local trace = Support.file("threads.trace", traceOf(threads))
    local collections, switches = 0, 0
    local collect = collectgarbage
    collectgarbage = function(option, ...)
      if option == "collect" then
        collections = collections + 1
      end
      return collect(option, ...)
    end
    local listener = runManager().listeners:add("currentRun", function() switches = switches + 1 end)
    local ok, opened = pcall(FileCommands.openFile, trace)
    Harness.pump()
    collectgarbage = collect
    runManager().listeners:remove(listener)
    Check.isTrue(ok, opened)
    Check.isTrue(opened, "opened")
    Check.equal(#runManager().runs, 2, "the threads of 1 ms closed")
    Check.equal(current(), runManager().runs[2], "the last thread's run is current")
    Check.equal(collections, 2, "full collections: the open's, and the next idle tick's for the closed threads")
    Check.isTrue(switches <= 3, "current run notified " .. switches .. " times")
    Check.isTrue(FileCommands.openFile(trace), "opened again")
    Check.equal(#runManager().runs, 2, "the trace open already was not read again")
  end,
}

tests[#tests + 1] = {
  name = "Save As writes the run where the dialog says and Save follows it; a failed save keeps the state",
  run = function()
    openRuns({Support.kvl("saved", 6)})
    local run = current()
    local target = Support.folder .. "/copy.kvl"
    local asked
    Harness.respond(function(d)
      if d.kind == "save" then
        asked = d
        return target
      end
    end)
    Check.isTrue(FileCommands.saveAsFile())
    Check.equal(asked.name, "saved")
    Check.same({asked.filters[1].extension, #asked.filters}, {"kvl", 1})
    Check.isTrue(Support.exists(target), "the copy was written")
    Check.equal(run.savedAs, target)
    Check.equal(state(ids.FILE_SAVE), false, "nothing new to save")
    Check.isTrue(FileCommands.openFile(target))
    Check.equal(#runManager().runs, 1, "the copy is the open run")

    -- Test runs take the error the user would see as an alert.
    Harness.respond(function(d)
      if d.kind == "save" then
        return Support.folder .. "/no such folder/copy.kvl"
      end
    end)
    Check.equal(FileCommands.saveAsFile(), false)
    Check.equal(run.savedAs, target, "the run keeps its file")

    -- A name typed without an extension gets the filter's.
    Harness.respond(function(d)
      if d.kind == "save" then
        return Support.folder .. "/plain"
      end
    end)
    Check.isTrue(FileCommands.saveAsFile())
    Check.equal(current().savedAs, Support.folder .. "/plain.kvl")
    Check.isTrue(Support.exists(Support.folder .. "/plain.kvl"), "saved as plain.kvl")
  end,
}

-- A named pipe at the path, with a writer that ends any wait on it after a while, as a user's program would.
local function namedPipe(path)
  os.remove(path)
  Check.equal(os.execute(string.format("mkfifo %q", path)), 0, "made the pipe " .. path)
  os.execute(string.format("timeout 30 sh -c 'echo > %q' > /dev/null 2>&1 &", path))
end

-- What the user is told of a file that could not be opened.
local function notOpened(path, reason)
  return string.format("\"%s\" could not be opened: %s.", path, reason)
end

-- The messages of the alerts shown from now on.
local function alerts(openAnswer)
  local messages = {}
  Harness.respond(function(d)
    if d.kind == "alert" then
      messages[#messages + 1] = d.message
      return 0
    elseif d.kind == "open" then
      return openAnswer
    end
  end)
  return messages
end

tests[#tests + 1] = {
  name = "Open and Open Recent refuse what is not a file, a named pipe, without waiting on it, and say so",
  run = function()
    Support.closeAll()
    local pipe = Support.folder .. "/pipe.kvl"
    namedPipe(pipe)
    local shown = alerts(pipe)
    Support.telling(shown, function()
      Support.post(ids.FILE_OPEN)
      Check.isTrue(Waiting.on(function() return #shown > 0 end), "Open told the user")
    end)
    Check.same(shown, {notOpened(pipe, "Not a regular file")})
    Check.isTrue(Support.logged("Not opened: " .. pipe .. ": Not a regular file"), "logged")

    -- A recent file that has become a pipe since the menu was made, picked from the menu.
    local recent = Support.kvl("recent", 3)
    PeliscaApp.recentFilesManager:addRecentFile(recent)
    namedPipe(recent)
    shown = alerts()
    Support.telling(shown, function() PeliscaApp.recentFilesManager:openRecentFile(ids.FILE_OPENRECENT_MIN + 1) end)
    Check.same(shown, {notOpened(recent, "Not a regular file")}, "Open Recent told the user")
    Check.equal(#runManager().runs, 0, "nothing opened")
  end,
}

local function listed(list, value)
  for _, item in ipairs(list) do
    if item == value then
      return true
    end
  end
  return false
end

-- File > Open Recent opened from the keyboard; the texts of its items.
local function openRecentMenu()
  Support.openFileMenu()
  return Support.texts(Support.chooseInMenu("Open Recent", "Right"))
end

tests[#tests + 1] = {
  name = "Open Recent shows the files there are and each item opens the file it shows; one that stopped being a " ..
    "file while shown is refused, told and leaves the list",
  run = function()
    local cases = {
      {name = "deleted before the menu opens", before = true, change = os.remove},
      {name = "a named pipe before the menu opens", before = true, change = namedPipe},
      {name = "deleted while the menu is shown", change = os.remove, reason = "No such file or directory"},
      {name = "a named pipe while the menu is shown", change = namedPipe, reason = "Not a regular file"},
    }
    for i, case in ipairs(cases) do
      -- Recent: b.kvl, then a.kvl; no run open.
      local a, b = Support.kvl("recent-a" .. i, 3), Support.kvl("recent-b" .. i, 4)
      openRuns({a, b})
      Support.closeAll()
      local shown = alerts()
      if case.before then
        case.change(b)
      end
      local done, problem = Harness.protected(function()
        local items = openRecentMenu()
        if case.before then
          Check.same({items[1], listed(items, b)}, {a, false}, case.name .. ": the menu shows the files there are")
          Support.chooseInMenu(a, "Return")
          Check.isTrue(Waiting.on(function() return current() end), case.name .. ": a run opened")
          Check.equal(current().savedAs, a, case.name .. ": the file shown opened")
        else
          Check.same({items[1], items[2]}, {b, a}, case.name .. ": the menu shows both files")
          case.change(b)
          Support.telling(shown, function()
            Support.chooseInMenu(b, "Return")
            Check.isTrue(Waiting.on(function() return #shown > 0 end), case.name .. ": the user was told")
          end)
          Check.same(shown, {notOpened(b, case.reason)}, case.name)
          Check.equal(#runManager().runs, 0, case.name .. ": nothing opened")
        end
        local files = PeliscaApp.recentFilesManager.recentFiles
        Check.same({files[1], listed(files, b)}, {a, false},
          case.name .. ": the list drops the file, the other one on top")
      end)
      Support.closeMenus()
      if not done then
        error(problem, 0)
      end
      -- Gone from the list when the next case opens the menu.
      os.remove(a)
      os.remove(b)
    end
  end,
}

local function shell(command)
  Check.equal(os.execute(command), 0, command)
end

-- Save As typed as a user types it, its dialog answered with the target; whether the current run was saved there.
-- What the user is told of a failed save (a test run takes it in place of the alert) goes to `told`.
local function saveAsByKeys(target, told)
  local run = current()
  local asked = false
  Harness.respond(function(d)
    if d.kind == "save" then
      asked = true
      return target
    elseif d.kind == "alert" then
      told[#told + 1] = d.message
      return 0
    end
  end)
  local report = Unittests_handleException
  Unittests_handleException = function(message) told[#told + 1] = message end
  local typed = Support.keys("ctrl+shift+s")
  local answered = Waiting.on(function() return asked end)
  Waiting.on(function() return run.savedAs == target or #told > 0 end)
  Unittests_handleException = report
  Check.isTrue(typed, "xdotool typed Ctrl+Shift+S")
  Check.isTrue(answered, "Save As asked for a file")
  return run.savedAs == target
end

-- The current run exported as a page to the target, as File > Export writes one; whether it was written. What the
-- user is told of a failure goes to `told`.
local function exportAs(target, told)
  Harness.respond(function(d)
    if d.kind == "alert" then
      told[#told + 1] = d.message
      return 0
    end
  end)
  return require("util.Export").exportToHTML(target)
end

tests[#tests + 1] = {
  -- starts.sh runs it under a file size limit below the full-disk capture's size, so that writes past it fail as on
  -- a full disk, and, started by root, once more as another user, whom a read-only folder stops.
  name = "Save As keeps what the target is: a link and its file, a private or write-protected mode, a file in a " ..
    "read-only folder; on a full disk the old bytes, as an export does",
  run = function()
    local big = os.getenv("MAINWINDOW_FULL_DISK_CAPTURE")
    if not big then
      Check.skip("runs through starts.sh under a file size limit")
    end
    local small = Support.kvl("saving", 6)
    local reference = Support.folder .. "/reference.kvl"
    os.remove(reference)
    openRuns({small})
    Check.isTrue(saveAsByKeys(reference, {}), "the run saved as a new file, to compare with")
    local saved = readFile(reference)
    local folder = Support.folder .. "/targets"
    local cases = {
      {name = "a link", link = true, mode = "644"},
      {name = "a private file", mode = "600"},
      {name = "a write-protected file", mode = "444"},
      {name = "a file in a read-only folder", mode = "644", folderMode = "555"},
      {name = "a file on a full disk", mode = "644", capture = big,
       told = "\"%s\" could not be saved: File too large."},
      {name = "an export on a full disk", mode = "644", capture = big, export = true,
       told = "\"%s\" could not be written: File too large."},
    }
    for _, case in ipairs(cases) do
      shell(string.format("rm -rf %q && mkdir %q", folder, folder))
      local file = Support.file("targets/kept.kvl", "older bytes")
      shell(string.format("chmod %s %q", case.mode, file))
      local target = case.link and folder .. "/link.kvl" or file
      if case.link then
        shell(string.format("ln -s kept.kvl %q", target))
      end
      shell(string.format("chmod %s %q", case.folderMode or "755", folder))
      openRuns({case.capture or small})
      local run, told = current(), {}
      local done
      if case.export then
        done = exportAs(target, told)
      else
        done = saveAsByKeys(target, told)
      end
      shell(string.format("chmod 755 %q", folder))

      Check.equal(done, not case.capture, case.name .. ": saved")
      Check.isTrue(readFile(file) == (case.capture and "older bytes" or saved), case.name .. ": the bytes of the file")
      Check.equal(Support.firstLine(string.format("stat -c %%a %q", file)), case.mode,
        case.name .. ": the mode of the file")
      Check.same(Support.namesIn(folder), case.link and {"kept.kvl", "link.kvl"} or {"kept.kvl"},
        case.name .. ": nothing else in the folder")
      if case.link then
        Check.equal(Support.firstLine(string.format("readlink %q", target)), "kept.kvl",
          case.name .. ": the link stays")
      end
      if case.capture then
        Check.equal(run.savedAs, case.capture, case.name .. ": the run keeps its file")
        Check.same(told, {string.format(case.told, target)}, case.name .. ": the user was told which file and why")
      end
    end
  end,
}

-- The reports of the run so far: "Report: " lines of the console log (test runs report there, not in alerts).
local function reportCount()
  local log = (os.getenv("XDG_STATE_HOME") or "") .. "/Pelisca/console.log"
  local counter = io.popen(string.format("grep -c 'Report: ' %q 2>/dev/null", log))
  local count = tonumber(counter:read("*l")) or 0
  counter:close()
  return count
end

tests[#tests + 1] = {
  -- starts.sh runs it in a start of its own, in which no serious error has been reported yet.
  name = "a Save As that fails tells the save's own error alone, no serious error before it",
  run = function()
    openRuns({Support.kvl("unsaved", 5)})
    local target = Support.folder .. "/no such folder/unsaved.kvl"
    Harness.respond(function(d)
      if d.kind == "save" then
        return target
      end
    end)
    local reportsBefore, told = reportCount(), {}
    local handle = Unittests_handleException
    Unittests_handleException = function(message)
      told[#told + 1] = message
    end
    local typed = Support.keys("ctrl+shift+s")
    local saidSo = Waiting.on(function() return #told > 0 end)
    Unittests_handleException = handle
    Check.isTrue(typed, "Ctrl+Shift+S typed")
    Check.isTrue(saidSo, "the failure was told")
    Check.same(told, {string.format("\"%s\" could not be saved: No such file or directory.", target)})
    Check.equal(reportCount() - reportsBefore, 0, "reports besides the save's own error")
    Check.equal(current().savedAs, Support.folder .. "/unsaved.kvl", "the run keeps its file")
  end,
}

tests[#tests + 1] = {
  -- starts.sh runs it with --debugmenu.
  name = "with --debugmenu, Open's \"Everything\" takes each extension of its list as a pattern of its own",
  run = function()
    if not General.isWebkitEnabled() then
      Check.skip("runs through starts.sh with --debugmenu")
    end
    local offered
    Harness.respond(function(d)
      if d.kind == "open" then
        offered = d.filters
      end
    end)
    Support.post(ids.FILE_OPEN)
    Check.isTrue(Waiting.on(function() return offered end), "Open asked for files")
    local patterns = {}
    for i, filter in ipairs(offered) do
      patterns[i] = table.concat(filter.patterns or {}, " ")
    end
    Check.same(patterns, {"*.kvl *.rdp *.trace", "*.kvl", "*.rdp", "*.trace"})
  end,
}

tests[#tests + 1] = {
  name = "Save As offers a browser capture's run the .rdp filter under its name, a save without a name \"Untitled\"",
  run = function()
    local capture = os.getenv("PELISCA_TEST_ROOT") .. "/../../../telemetry/capture/browser/tests/fixtures/old-protocol.rdp"
    openRuns({capture})
    Check.equal(current().documentType, "webkit")
    local asked = {}
    Harness.respond(function(d)
      if d.kind == "save" then
        asked[#asked + 1] = d
        return nil
      end
    end)
    Check.equal(FileCommands.saveAsFile(), false, "cancelled")
    FileCommands.invokeFileSaveAsDialog(FileCommands.kvlFilterList, "Save File")
    Check.equal(#asked, 2)
    Check.same({asked[1].name, asked[1].filters[1].extension, #asked[1].filters}, {"old-protocol.rdp", "rdp", 1})
    Check.equal(asked[2].name, "Untitled")
  end,
}

tests[#tests + 1] = {
  name = "End goes to the last frame; playing steps on idle ticks, wraps and stops",
  run = function()
    openRuns({Support.kvl("play", 4)})
    local navigation = current().navigationState
    Support.post(ids.EDIT_GO_TO_END)
    Check.isTrue(Waiting.on(function() return navigation.selectionStart == navigation.lastSegment end),
      "the last frame is selected")
    Check.equal(navigation.lastSegment, 4)
    Support.post(ids.DEBUG_PLAY_FORWARDS)
    Check.isTrue(Waiting.on(function() return navigation.selectionStart == navigation.firstSegment end),
      "playing wrapped to the first frame")
    Check.same({state(ids.DEBUG_PLAY_FORWARDS)}, {true, true})
    Support.post(ids.DEBUG_PLAY_STOP)
    Check.isTrue(Waiting.on(function() return commands.playDirection == 0 end), "stopped")
    local stoppedAt = navigation.selectionStart
    Harness.pump(0.3)
    Check.equal(navigation.selectionStart, stoppedAt, "no step after Stop")
  end,
}

-- The go-to-frame dialog the next command or key opens.
local function nextGoToDialog()
  local Dialog = require "commands.GoToFrameDialog"
  local initialize, opened = Dialog.initialize, nil
  Dialog.initialize = function(self, ...)
    opened = self
    return initialize(self, ...)
  end
  return function()
    if opened then
      Dialog.initialize = initialize
    end
    return opened
  end
end

tests[#tests + 1] = {
  name = "Go to Frame shows the run's range; a number past the end selects the last frame",
  cases = {
    {name = "past the end", frames = 500, typed = 999999, selected = 500, label = "Frame (1 \226\128\147 500)"},
    {name = "thousands", frames = 12345, typed = 250, selected = 250, label = "Frame (1 \226\128\147 12,345)"},
  },
  run = function(case)
    openRuns({Support.kvl("goto" .. case.frames, case.frames)})
    local navigation = current().navigationState
    Check.isTrue(Waiting.on(function() return navigation.lastSegment == case.frames end), "the run's frames")
    local dialog = nextGoToDialog()
    Support.post(ids.SEARCH_GO_TO)
    Check.isTrue(Waiting.on(dialog), "the dialog opened")
    Check.equal(dialog().frameLabel:GetStringValue(), case.label)
    dialog().frameText:SetValue(case.typed)
    Check.isTrue(Harness.click(dialog().okButton, 5, 5), "OK was clicked")
    Check.isTrue(Waiting.on(function() return navigation.selectionStart == case.selected end),
      "frame " .. case.selected .. " selected, not " .. tostring(navigation.selectionStart))
    Check.equal(dialog().dialog:GetResponse(), 1)
  end,
}

tests[#tests + 1] = {
  name = "Ctrl+L typed with a run open opens Go to Frame; Escape ends it",
  run = function()
    openRuns({Support.kvl("typed", 30)})
    local navigation = current().navigationState
    Check.isTrue(Waiting.on(function() return navigation.lastSegment == 30 end), "the run's frames")
    local Dialog = require "commands.GoToFrameDialog"
    local show, shown, ended = Dialog.showDialog, false, false
    Dialog.showDialog = function(...)
      shown = true
      show(...)
      ended = true
    end
    local typed = Support.keys("ctrl+l")
    local opened = typed and Waiting.on(function() return shown end)
    if opened then
      Harness.pump(0.1)
      Harness.key("Escape")
    end
    local closed = opened and Waiting.on(function() return ended end)
    Dialog.showDialog = show
    Check.isTrue(typed, "xdotool typed Ctrl+L")
    Check.isTrue(opened, "the dialog opened")
    Check.isTrue(closed, "Escape ended the dialog")
  end,
}

tests[#tests + 1] = {
  name = "a mark writes the text with the run's newest frame to the log",
  run = function()
    openRuns({Support.kvl("mark", 250)})
    local controls = require "qellua.qelcontrols"
    local newDialog, made = controls.NewDialog, nil
    controls.NewDialog = function(...)
      made = newDialog(...)
      return made
    end
    Support.post(ids.EDIT_MARK)
    -- The case goes on inside the dialog's modal loop once the dialog is made.
    local opened = Waiting.on(function() return made end)
    controls.NewDialog = newDialog
    Check.isTrue(opened, "the dialog opened")
    Check.isTrue(Harness.type("text"), "the dialog took the text")
    Check.isTrue(Harness.key("Return"), "Return ended it")
    Check.isTrue(Waiting.on(function() return Support.logged("Frame 250: text") end), "the mark is in the log")
  end,
}

return tests
