#pragma once
// Writes the settings file at exit and tells the user when that failed (the
// old file stays as it was).
class TSysData1;

bool SaveSettingsAtExit(TSysData1& sys);
