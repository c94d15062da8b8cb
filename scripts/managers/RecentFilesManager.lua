-- The recent-files list, most recent first, kept in the application settings and shown in the File menu.
require "util.InheritanceUtils"
local qelTypes = require "qellua.qelcore.qelTypes"

local RecentFilesManager = extends(nil)

RecentFilesManager.size = 8
RecentFilesManager.sublistName = "PeliscaApp"
RecentFilesManager.valueName = "recentFiles"
-- The File menu's index in the menu bar: after the application menu where the system has one.
RecentFilesManager.fileMenuIndex = qelTypes.QEL_OS_Flag_THIS_ONE == qelTypes.QEL_OS_Flag_MAC and 1 or 0
-- The command id of the first recent file, as the application commands number them.
RecentFilesManager.FILE_OPENRECENT_MIN = 10000

local function application()
  return require("qellua.kirn.app").GetApp()
end

function RecentFilesManager:init()
  self.recentFiles = {}
  local listeners = PeliscaApp.setupWorkspaceListeners
  if listeners then
    table.insert(listeners, function() self:loadRecentFiles() end)
  end
end

function RecentFilesManager:loadRecentFiles()
  local app = application()
  local settings = app and app:GetAppSettings()
  local sublist = settings and settings:GetSubList(RecentFilesManager.sublistName)
  local stored = sublist and sublist:GetStringListValue(RecentFilesManager.valueName)
  if type(stored) == "table" then
    self.recentFiles = {}
    for i = 1, math.min(#stored, RecentFilesManager.size) do
      self.recentFiles[i] = stored[i]
    end
  end
  self:refreshMenu()
end

-- Moves the path to the top (once), keeps the eight most recent and stores the list.
function RecentFilesManager:addRecentFile(filePath)
  local files = {filePath}
  for _, path in ipairs(self.recentFiles) do
    if path ~= filePath and #files < RecentFilesManager.size then
      files[#files + 1] = path
    end
  end
  self.recentFiles = files
  local app = application()
  local settings = app and app:GetAppSettings()
  if settings then
    local sublist = settings:GetSubList(RecentFilesManager.sublistName)
      or settings:NewSubList(RecentFilesManager.sublistName)
    sublist:SetStringListValue(RecentFilesManager.valueName, files)
  end
  self:refreshMenu()
end

-- Rebuilds the Open Recent menu from the files that still exist; nothing without a main menu.
function RecentFilesManager:refreshMenu()
  local app = application()
  local mainMenu = app and app:GetMainMenu()
  local fileMenu = mainMenu and mainMenu:GetItemSubMenu(RecentFilesManager.fileMenuIndex)
  local recentMenu = fileMenu and fileMenu:GetItemSubMenu(1)
  if not recentMenu then
    return
  end
  for i = recentMenu:Size() - 1, 0, -1 do
    recentMenu:RemoveItem(i)
  end
  local FileUtils = require "qellua.filesupport.FileUtils"
  local existing = {}
  for _, path in ipairs(self.recentFiles) do
    if FileUtils.FileExists(path) then
      existing[#existing + 1] = path
    end
  end
  self.recentFiles = existing
  for position, path in ipairs(existing) do
    recentMenu:AppendItem(path, RecentFilesManager.FILE_OPENRECENT_MIN + position)
  end
end

function RecentFilesManager:openRecentFile(commandId)
  local path = self.recentFiles[commandId - RecentFilesManager.FILE_OPENRECENT_MIN]
  if path then
    require("commands.FileCommands").openFile(path)
  end
  self:refreshMenu()
end

return RecentFilesManager
