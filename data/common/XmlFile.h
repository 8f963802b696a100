#pragma once
// Saving a document so that a full disk or a crash never costs the older file:
// it is printed into a temporary file beside the target, synced, and renamed
// over the target only once complete.

#include <string>

class TiXmlDocument;

// Raises std::system_error (with the errno of the failing step) and leaves
// the target as it was when the file cannot be written completely.
void SaveXmlFileReplacing(const TiXmlDocument& document, const std::string& path);
