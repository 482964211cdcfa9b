#pragma once
// The sample parameter sets shipped with the program, offered to a new user:
// an installed program keeps them in a folder the user cannot write, while
// File > Open starts in the user's own data folder.
#include <QString>

// Copies the "*.prm" files of shippedFolder into userFolder when userFolder
// is absent or holds nothing at all (so files of the user's, and samples
// the user changed or deleted, are never touched again). Never overwrites.
// Returns the number of files copied.
int OfferSampleSets(const QString& shippedFolder, const QString& userFolder);
