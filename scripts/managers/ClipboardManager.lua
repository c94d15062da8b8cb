-- The clipboard and drag-and-drop of copied data, as plain text and HTML, from the focused panel.
require "util.InheritanceUtils"
local CmdHandlerManager = require "managers.CmdHandlerManager"
local qelTypes = require "qellua.qelcore.qelTypes"

local ClipboardManager = extends(nil)

ClipboardManager.htmlDataType = "HTML Format"

local panelModules = {
  MetricSummary = "panels.callTree.MetricSummaryPanel",
  MetricSequence = "panels.callTree.MetricSequencePanel",
  Sampler = "panels.callTree.SamplerPanel",
  RedrawnRegions = "panels.displayList.RedrawnRegionsPanel",
  Tracer = "panels.callTree.TracerPanel",
  MemoryAllocations = "panels.callTree.MemoryAllocationsPanel",
  Quelt3dRendering = "panels.quelt3d.Quelt3dRenderingPanel",
  Quelt3dShaders = "panels.quelt3d.Quelt3dShaderPanel",
  TraceLog = "panels.userData.TraceLogPanel",
}

function ClipboardManager:init()
  self.copyItems = {}
  local OSDataTransfer = require "qellua.datatransfer.OSDataTransfer"
  OSDataTransfer.RegisterCustomDataType(ClipboardManager.htmlDataType)
  OSDataTransfer.SetDefaultCursorSupport(true)
end

-- The panel module of a tab type, or nil.
function ClipboardManager.panelFromPanelType(panelType)
  local name = panelModules[panelType]
  return name and require(name)
end

local function focusedPanel()
  local panelType = CmdHandlerManager:getFocusedTabType()
  local panel = panelType and ClipboardManager.panelFromPanelType(panelType)
  return panel and panel.instance
end

function ClipboardManager:isCopyEnabled()
  local instance = focusedPanel()
  return instance ~= nil and instance:isCopyEnabled() == true
end

function ClipboardManager:doCopy()
  local instance = focusedPanel()
  local data = instance and instance:doCopy()
  if data ~= nil then
    self:setData(data)
    self:copyToClipboard()
  end
end

-- The clipboard's HTML format: a header of byte offsets before the fragment, lines ending in CR LF.
function ClipboardManager.toClipboardHTMLFormat(html)
  local fragment = string.gsub(html, "\n", "\r\n")
  local startHTML, startFragment = 97, 117
  local endFragment = startFragment + #fragment
  return string.format("Version:0.9\r\nStartHTML:%08d\r\nEndHTML:%08d\r\nStartFragment:%08d\r\nEndFragment:%08d\r\n",
    startHTML, endFragment + 18, startFragment, endFragment) .. "<!--StartFragment-->" .. fragment .. "<!--EndFragment-->"
end

function ClipboardManager:setData(data)
  if data.html and qelTypes.QEL_OS_Flag_THIS_ONE == qelTypes.QEL_OS_Flag_WIN then
    data.html = ClipboardManager.toClipboardHTMLFormat(data.html)
  end
  self.copyItems = data
end

function ClipboardManager:initSendData(sendData)
  if self.copyItems.text then
    sendData:PutText(self.copyItems.text)
  end
  if self.copyItems.html then
    sendData:PutAsBytes(ClipboardManager.htmlDataType, self.copyItems.html)
  end
end

local function hasData(items)
  return items and (items.text ~= nil or items.html ~= nil)
end

function ClipboardManager:copyToClipboard()
  if not hasData(self.copyItems) then
    return
  end
  local sendData = require("qellua.datatransfer.OSSendData").NewClipboardSendData()
  self:initSendData(sendData)
  sendData:PutOnClipboard()
  sendData:Release()
end

function ClipboardManager:doDragAndDrop(dragImage, imageOffset)
  if not hasData(self.copyItems) then
    return
  end
  local sendData = require("qellua.datatransfer.OSSendData").NewSendData()
  self:initSendData(sendData)
  if dragImage and imageOffset then
    sendData:SetDragImage(dragImage, imageOffset)
  elseif dragImage then
    sendData:SetDragImage(dragImage)
  end
  sendData:DoDragAndDrop(1)
  sendData:Release()
end

return ClipboardManager
