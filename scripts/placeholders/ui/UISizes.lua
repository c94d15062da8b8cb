-- Stands in for the application's sizes until they are built.
return {
  panelPadding = 4,
  internalPadding = 3,
  sessionHeight = 40,
  sessionGap = 0,
}
