#pragma once
// Writes the settings file at exit, and when a dialog that changed the
// settings is confirmed, and tells the user when that failed (the old file
// stays as it was).
class TSysData1;
class TViewHost;

bool SaveSettingsAtExit(TSysData1& sys);
// The settings now; a failure is told through host (owner: the dialog).
bool SaveSettingsNow(TSysData1& sys, TViewHost* host, void* owner);
