#pragma once
// The unfamiliar-word book's cache file "unfamiliarWords_cache.xml" and its
// upload. The file is TinyXML's printed form of
//   <xml><user id=".."></user><word code=".." nstate=".." ...></word>...</xml>
// with one word element per row, the gone words (Flag 2) included: the
// service learns of a deletion from the file, and only then are the gone
// rows purged locally.

#include <string>
#include <vector>

#include "data/common/Records.h"

class CHttpRequest;

namespace wordbook {

// The path of the upload under the service base address.
inline constexpr const char* kUploadPath = "/updateunfamiliarwords/";

// Writes the cache of these rows to path: into a temporary file beside it
// that replaces the older file only once it is complete, so a failed write
// (a full disk) leaves the older file as it was. Writes nothing for no rows.
// Throws std::runtime_error when the file cannot be written.
void WriteCacheFile(const std::string& path, const std::vector<tagMemoryUnfamiliarWordInfo>& rows,
                    const std::string& userId);

enum class UploadResult {
    NoFile,    // the file cannot be read: nothing was sent
    Refused,   // no answer, a status outside 200-299, or no ok in the reply: all kept
    Accepted,  // the file was deleted and the deletions it carried purged
    // The service took the file (it is deleted), but the deletions it carried
    // could not be purged (reported): those rows stay gone and go with the
    // next cache again.
    PurgeFailed,
};

// Sends the cache file's lines, each trimmed of blanks at both ends and
// joined without line breaks (the bytes otherwise unchanged). When the
// service accepts it, the
// file is deleted and the book's gone rows of the codes that the file carried
// as gone are purged; a word deleted after the file was written stays for the
// next upload. Never retries. A purge that fails is reported and gives
// PurgeFailed. Throws on other failures of the book or the file.
[[nodiscard]] UploadResult UploadCacheFile(const std::string& cachePath, const std::string& databasePath,
                                           CHttpRequest& http);

// The codes of the word elements that a cache text carries as gone (nflag 2);
// none for a text that is no cache or that the XML check refuses (ReplyXml.h).
std::vector<std::string> GoneCodesOf(const std::string& cacheText);

}  // namespace wordbook
