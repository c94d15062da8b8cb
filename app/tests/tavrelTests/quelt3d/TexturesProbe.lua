-- The compressed texture choice over the panel scene as an Android run (the capture given) and as an iOS run
-- ($PROBE_SECOND_CAPTURE): the popup shows for Android only, set to the model's format; choosing another replays.
-- Prints Probe.texts sections after "section NAME" lines.
local Check = require "tests.Check"
local Waiting = require "tests.bindings.Waiting"
local PanelProbe = require "quelt3d.PanelProbe"

Check.isTrue(Probe.waitRuns(1, 30), "the capture became a run")
PanelProbe.waitFrames(6)
local panel = PanelProbe.openRendering()
local simulator = panel.simulatorView
PanelProbe.select(5)
PanelProbe.waitReplay()
local model = PanelProbe.model()
Check.equal(model:getCompressedTextureFormat(), Quelt3DReplayEngine.ETC1, "Android runs transcode from ETC1")
Probe.line("section android")
Probe.texts("Quelt3dRendering")

-- Choosing "DXT" sets the model's format and replays the command afresh.
local before = simulator.image
Check.isTrue(before ~= nil, "a picture before")
panel:handleCompressedTextureFormatPopupChanged("DXT")
Check.equal(model:getCompressedTextureFormat(), Quelt3DReplayEngine.NONE, "the model took DXT")
PanelProbe.waitReplay()
Check.isTrue(Waiting.on(function() return simulator.image ~= nil and simulator.image ~= before end), "replayed")
Probe.line("section dxt")
Probe.texts("Quelt3dRendering")

-- An iOS run: PVRTC4 without a choice.
local android = PanelProbe.run()
Check.isTrue(Probe.open(os.getenv("PROBE_SECOND_CAPTURE")), "the iOS capture opened")
Check.isTrue(Probe.waitRuns(2, 30), "a second run")
local ios = PeliscaApp.runManager.runs[2]
PeliscaApp.runManager:setCurrentRun(ios.id)
PanelProbe.waitFrames(6)
PanelProbe.select(5)
PanelProbe.waitReplay()
Check.isTrue(PanelProbe.run() ~= android, "the iOS run is shown")
Check.equal(PanelProbe.model():getCompressedTextureFormat(), Quelt3DReplayEngine.PVRTC4, "iOS runs transcode from PVRTC4")
Probe.line("section ios")
Probe.texts("Quelt3dRendering")
Probe.line("done")
