-- The file dialogs, alerts and menus as Driver.respond sees them: starting folders remembered per key, option bits,
-- filters, cancelling, and the items of a popup.
local Check = require "tests.Check"
local FileUtils = require "qellua.filesupport.FileUtils"
require "qellua.qelOSFileDialogToolkit"
local Alert = require "qellua.uisupport.Alert"
local OSMenu = require "qellua.OSMenu"
local OSSendData = require "qellua.datatransfer.OSSendData"
local qc = require "qellua.qelcontrols"

local dialogs = qelOSFileDialogToolkit

-- Answers every request with answer(d) and keeps the requests seen.
local function respondWith(answer)
  local seen = {}
  Driver.respond(function(d)
    seen[#seen + 1] = d
    return answer(d)
  end)
  return seen
end

local function newFolder(name)
  local folder = FileUtils.GetTempDir() .. "/" .. name
  FileUtils.EnsureDirectory(folder, true)
  return folder
end

local tests = {}

tests[#tests + 1] = {
  name = "the first open starts in the documents folder, later ones in the last folder, a custom key apart",
  run = function()
    local documents = dialogs.GetDefaultPath()
    Check.isTrue(FileUtils.DirExists(documents), "documents folder " .. documents)
    local first, second = newFolder("first"), newFolder("second")
    local answer = first .. "/run.kvl"
    local seen = respondWith(function() return answer end)
    Check.same({dialogs.doOpenFileDialog({})}, {true, {first .. "/run.kvl"}})
    dialogs.doOpenFileDialog({})
    Check.equal(dialogs.GetDefaultPath(), first)
    answer = second .. "/trace.trace"
    dialogs.doSaveAsFileDialog({customDocPathKey = "traces", documentName = "trace.trace"})
    dialogs.doOpenFileDialog({customDocPathKey = "traces"})
    dialogs.doOpenFileDialog({})
    dialogs.doOpenFileDialog({documentPath = second})
    Check.same({seen[1].folder, seen[2].folder, seen[3].folder, seen[4].folder, seen[5].folder, seen[6].folder},
               {documents, first, documents, second, first, second})
    Check.equal(seen[3].name, "trace.trace")
    -- The last open remembered its folder; once that is gone, the documents folder is taken again.
    FileUtils.DeleteDir(second)
    dialogs.doOpenFileDialog({})
    Check.equal(seen[7].folder, documents)
    Driver.respond(nil)
  end,
}

tests[#tests + 1] = {
  name = "dialogs get their option bits, titles and filters; a cancelled one answers false alone",
  run = function()
    local folder = newFolder("bits")
    local seen = respondWith(function(d)
      if d.kind == "folder" then return folder end
      return {folder .. "/a.kvl", folder .. "/b.kvl"}
    end)
    local filters = {{description = "Captures", extension = "kvl"}, {description = "All", extension = "*"}}
    dialogs.doOpenFileDialog({filters = filters, windowTitle = "Open a capture"})
    Check.same({dialogs.doOpenFileDialog({allowMultipleFiles = true})}, {true, {folder .. "/a.kvl", folder .. "/b.kvl"}})
    dialogs.doOpenFileDialog({addToRecent = true})
    -- An answer in place of the user's takes the first filter; the third result is its place in the list.
    Check.same({dialogs.doSaveAsFileDialog({filters = filters, windowTitle = "Keep a capture"})},
               {true, folder .. "/a.kvl", 1})
    Check.same({dialogs.doChooseFolderDialog({windowTitle = "Pick"})}, {true, folder})
    local kinds, bits = {}, {}
    for i, d in ipairs(seen) do
      kinds[i], bits[i] = d.kind, d.bits
    end
    Check.same(kinds, {"open", "open", "open", "save", "folder"})
    Check.same(bits, {36, 37, 4, 2, 0})
    Check.equal(seen[1].title, "Open a capture")
    Check.equal(seen[4].title, "Keep a capture")
    Check.equal(seen[5].title, "Pick")
    local shown = {{description = "Captures", extension = "kvl", patterns = {"*.kvl"}},
                   {description = "All", extension = "*", patterns = {"*"}}}
    Check.same(seen[1].filters, shown)
    Check.same(seen[4].filters, shown)
    respondWith(function() return nil end)
    Check.equal(select("#", dialogs.doOpenFileDialog({})), 1)
    Check.equal((dialogs.doOpenFileDialog({})), false)
    Check.equal(select("#", dialogs.doSaveAsFileDialog({})), 1)
    Check.equal(select("#", dialogs.doChooseFolderDialog({})), 1)
    Driver.respond(nil)
  end,
}

tests[#tests + 1] = {
  name = "alerts, the input box, popups and drags reach the responder",
  run = function()
    local seen = respondWith(function(d)
      if d.kind == "alert" then return Alert.ResponseRetry end
      if d.kind == "input" then return d.text .. " changed" end
      if d.kind == "popup" or d.kind == "context" then return d.items[3].id end
      if d.kind == "drag" then return OSSendData.DropEffectMove end
    end)
    Check.equal(Alert.Show(Alert.TypeRetryCancel, Alert.IconCaution, "Title", "Message"), Alert.ResponseRetry)
    Check.same({Alert.SimpleInputBox("Name", "Enter a name", "old")}, {true, "old changed"})
    Check.same({seen[1].kind, seen[1].title, seen[1].message, seen[1].type, seen[1].icon},
               {"alert", "Title", "Message", Alert.TypeRetryCancel, Alert.IconCaution})
    Check.same({seen[2].kind, seen[2].title, seen[2].message, seen[2].text}, {"input", "Name", "Enter a name", "old"})
    local menu = OSMenu.CreateOSMenu()
    menu:AppendItem("One", 11)
    menu:AppendSeparator()
    menu:AppendItem("Three", 33)
    menu:SetItemChecked(2)
    menu:SetItemEnabled(0, false)
    local view = qc.NewSubView()
    Check.equal(OSMenu.UI_DoPopupMenu(menu, view, {left = 0, top = 0, width = 20, height = 0}), 33)
    Check.same(seen[3].items, {
      {text = "One", id = 11, enabled = false, checked = false, separator = false},
      {text = "", id = 0, enabled = true, checked = false, separator = true},
      {text = "Three", id = 33, enabled = true, checked = true, separator = false},
    })
    Check.equal(OSMenu.UI_DoContextMenu(menu, view, {x = 1, y = 1}), 33)
    Check.equal(seen[4].kind, "context")
    local data = OSSendData.NewSendData()
    data:PutText("dragged")
    Check.equal(data:DoDragAndDrop(OSSendData.DropEffectCopy + OSSendData.DropEffectMove), OSSendData.DropEffectMove)
    Check.same({seen[5].kind, seen[5].effects}, {"drag", 5})
    respondWith(function() return nil end)
    Check.equal(OSMenu.UI_DoPopupMenu(menu, view, {left = 0, top = 0, width = 20, height = 0}), 0)
    Check.same({Alert.SimpleInputBox("Name", "Enter a name", "old")}, {false})
    Check.equal(data:DoDragAndDrop(OSSendData.DropEffectCopy), OSSendData.DropEffectNone)
    Driver.respond(nil)
  end,
}

return tests
