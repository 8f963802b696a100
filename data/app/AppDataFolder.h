#pragma once
// The app-data folder ("Kestrana") keeps the guest id and the account key,
// so a folder made for it is for its owner only (0700). Folders above it
// are made as the system makes folders; an existing folder is left as it is.

#include <string>

// True when the folder exists afterwards.
bool MakeOwnerOnlyFolder(const std::string& folder);
