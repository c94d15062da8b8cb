// The process-wide switch that silences every script alert for automated runs.
#pragma once

extern "C" {
// While set, every function of the script module "qellua.uisupport.Alert" shows nothing and returns nothing.
void SetAlertsAreSilent(bool silent);
bool GetAlertsAreSilent();
}
