-- The application palette: the colours every panel draws with.
local ColorRGBA = require "vellam.ColorRGBA"
local ColorContrast = require "util.ColorContrast"
local GraphicUtils = require "util.GraphicUtils"
local qelTypes = require "qellua.qelcore.qelTypes"

local hex = GraphicUtils.hexColorToColorRGBA

local UIColors = {}

-- The theme, absent for drivers without a window.
local Theme = (function()
  local found, module = pcall(require, "qellua.qelTheme")
  return found and module or nil
end)()

-- The theme's colour of the application's colour number n (its id counted from the application's domain), keyed per
-- brightness in the theme file; without it, the darkest brightness's colour given.
local function themed(n, darkest)
  local id = Theme and Theme.kColor_ApplicationDomainStart + n
  return id and Theme.HasColor(id) and Theme.GetColor(id) or darkest
end

local function themeColor(id, otherwise)
  return Theme and Theme.GetColor(id) or otherwise
end

-- Chrome that follows the brightness: the panels' and trees' field, the settings box in the side panel, the current
-- session's row and the secondary texts.
UIColors.panelBackground = themeColor(Theme and Theme.Color_TabBackground, hex(0x303030))
UIColors.settingsBoxBody = themed(1, hex(0x4a4a4a))
UIColors.settingsBoxHeader = themed(2, hex(0x5e5e5e))
UIColors.settingsBoxLine = themed(3, hex(0x1a1a1a))
UIColors.secondaryText = themed(4, hex(0xc7c7c7))
UIColors.sessionListSelectedBg = themed(5, hex(0x1d1d1d))
UIColors.sessionListDomainDisplay = themed(6, hex(0x999999))
-- Text on the faces that stay dark at every brightness: the charts, the ruler and the bar buttons.
UIColors.textOnDark = themed(8, hex(0xe6e6e6))

-- Chrome that stays dark: the charts and the faces the texts above are drawn on
UIColors.emptyBackground = hex(0x2d2d2d)
UIColors.keyBackground = hex(0x222222)
UIColors.barBackground = hex(0x4a4a4a)
UIColors.barBackgroundLight = hex(0x555555)
UIColors.barSelected = hex(0x303030)
UIColors.barSelectedHovering = hex(0x383838)
UIColors.barHovering = hex(0x3f3f3f)
UIColors.barBevelLight = hex(0x666666)
UIColors.barBevelQuiteLight = hex(0x606060)
UIColors.barBevelDark = hex(0x222222)
UIColors.barBevelQuiteDark = hex(0x292929)
UIColors.frameBorder = hex(0x161616)
UIColors.panelMedian = hex(0x0f0f0f)
UIColors.chartOverlay = hex(0x5e5f5e)
UIColors.renderingPanelBorder = hex(0x1a1a1a)

-- Activity categories
UIColors.other = hex(0xd37656)
UIColors.netVideo = hex(0xd8b467)
UIColors.render = hex(0x81aa62)
UIColors.threeD = hex(0x168c84)
UIColors.threeDzq = hex(0x41c77a)
UIColors.ombrel = hex(0x1095d2)
UIColors.gpuBlock = hex(0xaaaaaa)
UIColors.outsideVintar = hex(0x707070)
UIColors.outsideVintarChart = hex(0xffffff, 0.08)
UIColors.outsideVintarSummaryChart = hex(0xffffff, 0.08)
UIColors.customMetric = hex(0x10e582)
UIColors.renderBitmaps = hex(0x7aa786)
UIColors.renderText = hex(0x9f9644)
UIColors.renderImages = hex(0x907649)
UIColors.renderObjects = UIColors.render
UIColors.otherGC = hex(0xdb6426)
UIColors.otherQvx = hex(0xbeaa49)
UIColors.otherQVX = UIColors.otherQvx
UIColors.otherEvents = hex(0x967a5c)
UIColors.threeDModified = hex(0xcc77dd)

-- Memory
UIColors.memoryManaged = hex(0x148a94)
UIColors.memoryBit = hex(0x46a5a4)
UIColors.memoryByteArray = hex(0x94d38f)
UIColors.memoryQvx = hex(0x7aa786)
UIColors.memoryQVX = UIColors.memoryQvx
UIColors.memoryOther = hex(0x6f8266)
UIColors.memoryBitSource = hex(0x33709c)
UIColors.memoryBitImage = hex(0x10d196)
UIColors.memoryBitData = hex(0x6491a4)
UIColors.memoryBitFilter = hex(0x827da4)
UIColors.memoryBitCache = hex(0xa069a4)
UIColors.memoryBitDisplay = hex(0xbe55a4)
UIColors.memoryByteArrayDomain = hex(0xab9750)
UIColors.memoryOtherNetwork = hex(0x826462)
UIColors.memoryOtherPlayer = hex(0x756f61)
UIColors.memoryOtherTelemetry = hex(0x997c6b)
UIColors.memoryHeap = UIColors.memoryManaged

-- GPU memory
UIColors.gpuProg = UIColors.memoryManaged
UIColors.gpuTex = UIColors.memoryBit
UIColors.gpuBaseTex = hex(0x6491a4)
UIColors.gpuBaseCompTex = hex(0x827da4)
UIColors.gpuCubeTex = hex(0xa069a4)
UIColors.gpuCubeCompTex = hex(0xbe55a4)
UIColors.gpuRectTex = hex(0xff418a)
UIColors.gpuRectCompTex = hex(0x000000)
UIColors.gpuIndexBuf = UIColors.memoryByteArray
UIColors.gpuVertexBuf = UIColors.memoryOther

-- Sub-categories and states
UIColors.subCategory1 = hex(0x60c453)
UIColors.subCategory2 = hex(0xcc77dd)
UIColors.subCategory3 = hex(0xff5588)
UIColors.categoryDisabled = hex(0x555555)
UIColors.categoryDisabledText = hex(qelTypes.QEL_OS_Flag_THIS_ONE == qelTypes.QEL_OS_Flag_WIN and 0x707070 or 0x606060)
UIColors.samplerUserString = hex(0xaaaaaa)
UIColors.framerateLine = ColorRGBA.new(1, 0, 0, 0.8)
UIColors.gettingStartedHighlight = hex(0x00ff00)
UIColors.sessionSummaryGreyedOutFG = hex(0x000000, 0.6)

-- Labels and values over a panel's fill take the theme's text colour, so that they follow the brightness as the
-- other texts do; labels let some of the fill through. Without the theme (drivers without a window), white.
local function themedText(alpha)
  local colour = themeColor(Theme and Theme.Color_StaticTextNormalText, ColorRGBA.new(1, 1, 1, 1))
  return ColorRGBA.new(colour.red, colour.green, colour.blue, alpha)
end
UIColors.sessionInfoLabel = themedText(0.7)
UIColors.sessionInfoValue = themedText(1)

-- Script code kinds
UIColors.ombrel2 = hex(0x10a9be)
UIColors.vintarOmbrel = hex(0x427e9a)
UIColors.brandlOmbrel = hex(0x63bce5)
UIColors.userOmbrel = hex(0xa6def7)
UIColors.stackOverflow = hex(0xff0000)
UIColors.highlightedPackage = hex(0xffffff)

-- Tree values, on the trees' field
UIColors.invocations = themed(7, hex(0xffffff))
UIColors.time = UIColors.invocations
UIColors.allocations = UIColors.invocations
UIColors.bytes = UIColors.invocations

-- Find and cursors
UIColors.noMatch = hex(0xff2233)
UIColors.matchFound = hex(0xffffff, 0.5)
UIColors.ghostText = hex(0xffffff, 0.5)
UIColors.findText = hex(0xffffff, 0.9)
UIColors.cursorFill = hex(0xffffff, 0.07)
UIColors.cursorStroke = hex(0xffffff, 1)
UIColors.cursorStroke2 = hex(0x000000, 0.12)
UIColors.navigationWindowFill = hex(0xaaaaaa, 0.3)
UIColors.navigationWindowStroke = hex(0xaaaaaa)
UIColors.ruler = hex(0x8c8888)
UIColors.viewBorder = hex(0x888888)
UIColors.labelBorder = hex(0x888888, 0.3)
UIColors.chartTriangle = hex(0x000000, 0.6)

-- Redrawn regions and display list
UIColors.redrawRegion = hex(0xde443d)
UIColors.redrawUpdatedSurface = hex(0x378ccb)
UIColors.redrawCachedSurface = hex(0xe19744)
UIColors.redrawObject = hex(0x98ce8d)
UIColors.bitmapCopyPixels = ColorRGBA.new(1, 0.6, 0.8, 1)
UIColors.bitmapDraw = ColorRGBA.new(1, 0.2, 0, 1)
UIColors.bitmapCtor = ColorRGBA.new(0, 0.5, 0.5, 1)
UIColors.displayListBackground = hex(0x282425)
UIColors.displayListBorder = hex(0x000000)
UIColors.displayListStageBackground = hex(0x000000)
UIColors.displayListStageBorder = ColorRGBA.new(1, 1, 1, 0.5)
UIColors.displayListHeatMapRectangle = ColorRGBA.new(0, 0, 0, 0.8)
UIColors.displayListCursorFill = ColorRGBA.new(1, 1, 1, 0.1)
UIColors.displayListCursorStroke = ColorRGBA.new(1, 1, 1, 0.6)
UIColors.displayListPopupFill = hex(0x000000)
UIColors.displayListPopupStroke = ColorRGBA.new(66/255, 66/255, 66/255, 0.9)
UIColors.displayListPopupTextColor = hex(0xffffff)
UIColors.displayListHeaderStroke = ColorRGBA.new(0, 0, 0, 1)

-- Timeline
UIColors.timeSeriesLabelBG1 = ColorRGBA.new(88/255, 88/255, 88/255, 0.7)
UIColors.timeSeriesLabelBG2 = ColorRGBA.new(44/255, 44/255, 44/255, 0.7)
UIColors.timeSeriesLabelFG = hex(0xcccccc)
UIColors.event = hex(0x50b0f5, 0.4)
UIColors.track = UIColors.viewBorder

-- Shader editor
UIColors.vuldBorder = hex(0x000000)
UIColors.vuldLineNumberBackground = hex(0x101010)
UIColors.vuldLineNumberForeground = hex(0xb6b6b6)
UIColors.vuldBackground = hex(0xb6b6b6)
UIColors.vuldForeground = hex(0x202020)
UIColors.vuldComment = hex(0x004422)
UIColors.vuldInstruction = hex(0x003366)
UIColors.vuldOutRegister = hex(0x990044)
UIColors.vuldTexParameter = hex(0x993300)
UIColors.vuldInvalid = hex(0x555555)
UIColors.vuldError = hex(0xff0000)

-- Health and CPU
UIColors.healthGood = hex(0x33aa00)
UIColors.healthMedium = hex(0xffee00)
UIColors.healthBad = hex(0xff2233)
UIColors.healthGoodDark = hex(0x113300)
UIColors.healthMediumDark = hex(0x554400)
UIColors.healthBadDark = hex(0x551111)
UIColors.cpuUsage = hex(0xd3524a)
UIColors.cpuChip = hex(0x131313)
UIColors.cpuLegs = hex(0x777777)
UIColors.aboutBoxText = hex(0x000000)

-- The theme's static text colour, enabled or disabled.
function UIColors.GetStaticTextColor(isEnabled)
  local Theme = require "qellua.qelTheme"
  return Theme.GetColor(isEnabled and Theme.Color_StaticTextNormalText or Theme.Color_StaticTextDisableText)
end

-- The colour a text of a data colour (a category's, say) takes over the fill (the panels' field when none is
-- given): the colour itself where it reads, else made lighter or darker until it does.
function UIColors.readable(colour, fill)
  return ColorContrast.readableOn(colour, fill or UIColors.panelBackground)
end

return UIColors
