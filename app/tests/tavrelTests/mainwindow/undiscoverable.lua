-- Unticks "Make this computer discoverable...": the settings the program saves as it ends keep it for the next start.
PeliscaApp.preferences:set("Telemetry.enableNetService", false)
