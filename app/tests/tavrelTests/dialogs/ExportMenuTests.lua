-- The File menu's Export item in the program: there while "HTMLExport.enabled" is true, gone after it turns false;
-- chosen from the keyboard, its dialog writes the format of the filter chosen there under that filter's suffix, and
-- an existing file of the name written that the dialog did not ask about is replaced only when the user says so.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local Export = require "util.Export"
local MainWindow = require "mainwindow.Support"
local Support = require "dialogs.Support"
local Alert = require "qellua.uisupport.Alert"

local function exportItems()
  local fileMenu = require("qellua.kirn.app").GetApp():GetMainMenu():GetItemSubMenu(0)
  local found = 0
  for i = 0, fileMenu:Size() - 1 do
    if fileMenu:GetText(i) == "Export..." then
      found = found + 1
    end
  end
  return found
end

local function xdotool(arguments)
  Check.equal(os.execute("xdotool " .. arguments), 0, "xdotool " .. arguments)
end

local exportTitle = "Select a file name for export"

-- File > Export... chosen from the keyboard; in its dialog, the filter chosen by the keys in the list of file types
-- and the path typed over the name, then Return, as a user does it. The real dialog shows; the alerts after it get the
-- answer (OK when none is given) and are listed in `asked`.
local function exportByKeys(filterKeys, path, answer, asked)
  Harness.respond(nil)
  local done, problem = Harness.protected(function()
    MainWindow.openFileMenu()
    MainWindow.chooseInMenu("Export...", "Return")
    local dialog = Waiting.on(function()
      return MainWindow.firstLine(string.format("xdotool search --onlyvisible --name %q 2>/dev/null", exportTitle))
    end)
    Check.isTrue(dialog, "the export dialog showed")
    xdotool(string.format("windowfocus --sync %s key Tab %s shift+Tab ctrl+a", dialog, filterKeys))
    xdotool(string.format("type --delay 10 %q", path))
    xdotool("key Return")
  end)
  Harness.respond(function(d)
    if d.kind == "alert" then
      asked[#asked + 1] = d.message
      return answer or 0
    end
  end)
  if not done then
    MainWindow.closeMenus()
    error(problem, 0)
  end
end

return {
  {
    name = "File > Export writes the format of the filter chosen in its dialog under that filter's suffix",
    run = function()
      local preferences = PeliscaApp.preferences
      local enabled = preferences:get("HTMLExport.enabled")
      preferences:set("HTMLExport.enabled", true)
      Export.refreshMenu()
      Check.isTrue(require("commands.FileCommands").openFile(MainWindow.kvl("export", 12)), "a run is open")
      local cases = {
        {name = "HTML", keys = "Down Up", folder = "html", written = "report.html", starts = "<!DOCTYPE html>"},
        {name = "CSV", keys = "Down", folder = "csv", written = "report.csv", starts = "Frame,Time,Total Frame Time"},
        {name = "HTML in a folder named as a table", keys = "Down Up", folder = "runs.csv", written = "report.html",
         starts = "<!DOCTYPE html>"},
        {name = "CSV under a name with another suffix", keys = "Down", folder = "versioned", typed = "report.v2",
         written = "report.v2.csv", starts = "Frame,Time,Total Frame Time"},
        -- The dialog confirmed "report.v2"; the table's name made from it is asked about before it is replaced.
        {name = "CSV over a file of the name made from another suffix, kept by No", keys = "Down", folder = "kept",
         typed = "report.v2", written = "report.v2.csv", old = "older bytes", answer = Alert.ResponseNo,
         starts = "older bytes"},
        {name = "CSV over a file of the name made from another suffix, replaced by Yes", keys = "Down",
         folder = "replaced", typed = "report.v2", written = "report.v2.csv", old = "older bytes",
         answer = Alert.ResponseYes, starts = "Frame,Time,Total Frame Time"},
      }
      for _, case in ipairs(cases) do
        local folder = MainWindow.folder .. "/export-" .. case.folder
        Check.equal(os.execute(string.format("rm -rf %q && mkdir %q", folder, folder)), 0, "made " .. folder)
        local path = folder .. "/" .. case.written
        if case.old then
          Support.writeFile(path, case.old)
        end
        local asked = {}
        exportByKeys(case.keys, folder .. "/" .. (case.typed or "report"), case.answer, asked)
        local text = Waiting.on(function()
          local now = Support.readFile(path)
          return (not case.old or #asked > 0) and now
        end)
        Check.equal(MainWindow.firstLine(string.format("ls -A %q | paste -sd ' '", folder)), case.written,
          case.name .. ": the files written")
        Check.same(asked, case.old and {string.format("\"%s\" already exists. Do you want to replace it?", path)} or {},
          case.name .. ": the questions asked")
        Check.equal(text and text:sub(1, #case.starts), case.starts, case.name .. ": its format")
      end
      preferences:set("HTMLExport.enabled", enabled)
      Export.refreshMenu()
    end,
  },
  {
    name = "the File menu's Export item follows the preference",
    run = function()
      local preferences = PeliscaApp.preferences
      local before = preferences:get("HTMLExport.enabled")
      Check.equal(exportItems(), before and 1 or 0, "as the start left it")
      preferences:set("HTMLExport.enabled", true)
      Export.refreshMenu()
      Export.refreshMenu()
      Check.equal(exportItems(), 1, "once after two refreshes")
      preferences:set("HTMLExport.enabled", false)
      Export.refreshMenu()
      Check.equal(exportItems(), 0)
      preferences:set("HTMLExport.enabled", before)
      Export.refreshMenu()
    end,
  },
}
