#pragma once
// The four code tables from which model file names are built: each indexed by
// one hexadecimal digit of the 16-bit model code (InvType). Entries not used
// are empty strings. They must match the names of the shipped model files.
extern const char* const kFamilyCodes[16];       // bits 15..12
extern const char* const kGenerationCodes[16];   // bits 11..8
extern const char* const kDestinationCodes[16];  // bits 7..4
extern const char* const kVoltageCodes[16];      // bits 3..0
