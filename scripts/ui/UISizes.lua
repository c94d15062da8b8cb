-- Sizes the panels share, in pixels.
return {
  panelPadding = 4,
  panelOuterGutter = 20,
  internalPadding = 3,
  segmentWidth = 5,
  segmentGap = 1,
  framerateLineHeight = 2,
  sessionHeight = 40,
  sessionGap = 0,
}
