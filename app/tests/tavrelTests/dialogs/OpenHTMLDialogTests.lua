-- The browser connection dialog run modally in the program against page lists served on this computer: a headless
-- browser's own (skipped without one), a made-up list with a debugger address elsewhere, answers without a page (no
-- JSON, an empty list), and a port nothing listens on.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local OpenHTMLDialog = require "commands.OpenHTMLDialog"
local Support = require "dialogs.Support"
local UIColors = require "ui.UIColors"

local folder = os.getenv("TMPDIR") or "/tmp"
local readFile, servePages, recording = Support.readFile, Support.servePages, Support.recording

-- Runs a new dialog on the port modally, one step a tick (a step returning false is tried again); the dialog.
local function runDialog(port, steps)
  local preferences = PeliscaApp.preferences
  local previous = preferences:get("HTML.targetPort")
  preferences:set("HTML.targetPort", port)
  local dialog = OpenHTMLDialog:new()
  dialog:initialize()
  local stuck = Support.runModal(dialog, steps)
  dialog.closed = true
  preferences:set("HTML.targetPort", previous)
  Check.equal(stuck, false, "the dialog ran its steps")
  return dialog
end

local function listed(count)
  return function(d) return #d.availableConnections == count end
end

-- All rows selected as a user selects them, telling the dialog.
local function selectAll(d)
  d.treeDisplay:SelectAllRows(true)
  return true
end

local function connect(d)
  d:handleOk()
end

-- Connect with no page to open: the button is disabled, and neither a click on it, Return nor a double-click ends
-- the dialog; the dialog is cancelled after (a step that runs only while it is open). Whether it stayed open.
local function connectRefused(steps)
  local stayed = {}
  steps[#steps + 1] = function(d)
    Check.equal(d.okButton:UI_IsEnabled(), false, "Connect is disabled")
    Harness.click(d.okButton, 5, 5)
    Harness.key("Return")
    connect(d)
  end
  steps[#steps + 1] = function(d)
    stayed.open = true
    d.dialog:DefaultCloseCancel()
  end
  return steps, stayed
end

-- Each row's text, and whether it is in the theme's text colour ("shown") or not ("disabled").
local function rowTexts(d)
  local texts, enabled = {}, UIColors.GetStaticTextColor(true)
  for _, row in ipairs(d.treeDisplay:GetTopLevelRows() or {}) do
    local text, color = d:getCellTextAndColor(row)
    local shown = color.red == enabled.red and color.green == enabled.green and color.blue == enabled.blue
    texts[#texts + 1] = {text, shown and "shown" or "disabled"}
  end
  return texts
end


local function chromium()
  return os.execute("command -v chromium > /dev/null 2>&1") == 0
end

return {
  {
    name = "a headless browser's pages are listed and two selected pages open two sessions in order",
    run = function()
      if not chromium() then
        Check.skip("no chromium")
      end
      local port, profile = Support.freePort(), folder .. "/chromium-profile"
      local pidFile = folder .. "/chromium.pid"
      os.execute(string.format("chromium --headless --no-sandbox --disable-gpu --user-data-dir='%s' " ..
        "--remote-debugging-port=%d 'data:text/html,<title>Nerval one</title>' > /dev/null 2>&1 & echo $! > '%s'",
        profile, port, pidFile))
      local pid = tonumber((Waiting.on(function() return readFile(pidFile) end) or ""):match("%d+"))
      local expected
      local ok, problem = Harness.protected(function()
        -- A second page, once the browser answers.
        Check.isTrue(Waiting.on(function()
          return os.execute(string.format([[python3 -c 'import urllib.request
urllib.request.urlopen(urllib.request.Request("http://127.0.0.1:%d/json/new?data:text/html,Nerval-two",
  method="PUT"), timeout=2)' 2>/dev/null]], port)) == 0
        end, 60), "the browser opened a second page")
        local calls = recording(Telemetry, {"openWebkit"}, function()
          runDialog(port, {
            function(d)
              local pages = 0
              for _, page in ipairs(d.availableConnections) do
                if page.type == "page" then
                  pages = pages + 1
                end
              end
              if pages < 2 then
                d:refreshList()
              end
              return pages >= 2
            end,
            -- Selected and connected in one step: a page list answering an earlier request rebuilds the rows.
            function(d)
              local pages = {}
              for _, page in ipairs(d.availableConnections) do
                if page.type == "page" then
                  pages[#pages + 1] = page
                end
              end
              if #pages < 2 then
                return false
              end
              d.treeDisplay:SelectRow(pages[2].row, true)
              d.treeDisplay:SelectRow(pages[1].row, false)
              expected = {pages[2].title, pages[1].title}
              Check.isTrue(Harness.grab(folder .. "/browser-pages.png", d.dialog:GetContainer()), "grabbed")
              connect(d)
              return true
            end,
          })
        end)
        Check.equal(#calls.openWebkit, 2)
        local titles = {}
        for i, call in ipairs(calls.openWebkit) do
          Check.isTrue(OpenHTMLDialog.isLocalDebuggerUrl(call[1]), call[1])
          titles[i] = call[2]
        end
        Check.same(titles, expected, "in the order they were selected")
      end)
      if pid then
        os.execute("kill " .. pid)
      end
      if not ok then
        error(problem, 0)
      end
    end,
  },
  {
    name = "only pages with a debugger address on this computer are drawn enabled and opened",
    run = function()
      local port, stop = servePages([=[[
        {"title": "Local", "url": "http://a.example/", "webSocketDebuggerUrl": "ws://localhost:9222/devtools/page/1"},
        {"title": "Elsewhere", "url": "http://b.example/", "webSocketDebuggerUrl": "ws://c.example:9222/devtools/page/2"},
        {"title": "Worker", "url": "http://d.example/"},
        {"title": "Loopback", "url": "http://e.example/", "webSocketDebuggerUrl": "ws://[::1]:9222/devtools/page/3"}
      ]]=])
      local texts, enabled = nil, {}
      local function selecting(title)
        return function(d)
          for _, page in ipairs(d.availableConnections) do
            if page.title == title then
              d.treeDisplay:SelectRow(page.row, true, true)
            end
          end
          enabled[#enabled + 1] = title .. (d.okButton:UI_IsEnabled() and " enables" or " disables") .. " Connect"
        end
      end
      local calls = recording(Telemetry, {"openWebkit"}, function()
        runDialog(port, {listed(4), function(d) texts = rowTexts(d) end, selecting("Worker"), selecting("Elsewhere"),
          selecting("Local"), selectAll, connect})
      end)
      stop()
      Check.same(enabled, {"Worker disables Connect", "Elsewhere disables Connect", "Local enables Connect"})
      Check.same(texts, {{"Local (http://a.example/)", "shown"}, {"Elsewhere (http://b.example/)", "disabled"},
        {"Worker (http://d.example/)", "disabled"}, {"Loopback (http://e.example/)", "shown"}})
      Check.same(calls.openWebkit, {{"ws://localhost:9222/devtools/page/1", "Local", "http://a.example/"},
        {"ws://[::1]:9222/devtools/page/3", "Loopback", "http://e.example/"}})
      for _, case in ipairs({{"ws://127.0.0.1:1/x", true}, {"ws://localhost/x", false}, {"wss://localhost:1/x", false},
        {"ws://localhost:9222@c.example:1/x", false}, {"ws://localhost.c.example:9222/x", false}}) do
        Check.equal(OpenHTMLDialog.isLocalDebuggerUrl(case[1]), case[2], case[1])
      end
    end,
  },
  {
    name = "an answer without a page says so in place of Loading; Connect stays disabled and the dialog open",
    cases = {
      {name = "no JSON", answer = "<html>not a page list</html>", row = "not available",
        text = "No information available"},
      {name = "JSON that is no list", answer = '{"title": "Nerval"}', row = "not available",
        text = "No information available"},
      {name = "every tab closed", answer = "[]", row = "no pages", text = "No page is open in the browser at "},
      {name = "a list of no page", answer = '[1, "Nerval", null]', row = "no pages",
        text = "No page is open in the browser at "},
    },
    run = function(case)
      local port, stop = servePages(case.answer)
      local texts
      local steps, stayed = connectRefused({
        function(d) return d.treeDisplay:GetRowById(case.row) ~= nil end,
        function(d) texts = rowTexts(d) end,
        selectAll,
      })
      local calls = recording(Telemetry, {"openWebkit"}, function() runDialog(port, steps) end)
      stop()
      local text = case.text .. (case.row == "no pages" and "localhost:" .. port or "")
      Check.same(texts, {{text, "shown"}})
      Check.same(calls.openWebkit, {})
      Check.isTrue(stayed.open, "the dialog stayed open")
    end,
  },
  {
    name = "with nothing listening on the port the list says so with the address, again after List Pages",
    run = function()
      local port = Support.freePort()
      local unreachable = function(d) return d.treeDisplay:GetRowById("no browser") ~= nil end
      local before, loading, after
      local steps, stayed = connectRefused({
        unreachable,
        function(d)
          before = rowTexts(d)
          Check.isTrue(Harness.click(d.refreshListButton, 5, 5), "clicked List Pages")
          loading = rowTexts(d)
        end,
        unreachable,
        function(d) after = rowTexts(d) end,
        selectAll,
      })
      local calls = recording(Telemetry, {"openWebkit"}, function() runDialog(port, steps) end)
      local told = {{"Can't connect to the browser at localhost:" .. port, "shown"}}
      Check.same(before, told, "as the dialog opened")
      Check.same(loading, {{"Loading ...", "shown"}}, "while List Pages asks")
      Check.same(after, told, "after List Pages")
      Check.same(calls.openWebkit, {})
      Check.isTrue(stayed.open, "the dialog stayed open")
    end,
  },
  {
    name = "a port out of range asks nothing and launches nothing",
    run = function()
      local calls = recording(General, {"openURLAsync", "executeCommandLine"}, function()
        runDialog(9999, {function(d)
          d.portNumber:UI_GainKeyboardFocus(0)
          d.portNumber:SelectAll()
        end, function() return Harness.type("80") end, function(d)
          Check.equal(d.portNumber:GetStringValue(), "80")
          d:refreshList()
          d:launchChrome()
          Check.equal(d.delayedRefreshListTimer, nil)
        end, function(d) d.dialog:DefaultCloseCancel() end})
      end)
      Check.equal(#calls.openURLAsync, 1, "only the request of the opening, on the stored port")
      Check.same(calls.executeCommandLine, {})
    end,
  },
  {
    -- starts.sh puts a fake "chromium" first on PATH that writes its arguments to DIALOGS_FAKE_BROWSER_LOG.
    name = "Launch starts the browser with remote debugging on the port and lists the pages again later",
    run = function()
      local log = os.getenv("DIALOGS_FAKE_BROWSER_LOG")
      if not log then
        Check.skip("runs through starts.sh with a fake chromium first on PATH")
      end
      local launched
      local calls = recording(General, {"openURLAsync", "executeCommandLine"}, function(calls)
        runDialog(9999, {
          function(d)
            d:launchChrome()
            launched = Harness.now()
          end,
          function() return #calls.openURLAsync == 2 end,
          function(d) d.dialog:DefaultCloseCancel() end,
        })
      end, {executeCommandLine = true})
      Check.same(calls.executeCommandLine, {{"chromium --remote-debugging-port=9999"}})
      Check.same({calls.openURLAsync[2][1], calls.openURLAsync[2][2]}, {"localhost:9999", "/json"})
      Check.isTrue(Harness.now() - launched >= 1.9, "listed again after the delay")
      Check.isTrue(Waiting.on(function() return (readFile(log) or ""):find("--remote-debugging-port=9999", 1, true) end),
        "the fake chromium ran")
    end,
  },
}
