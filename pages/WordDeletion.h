#pragma once
// Deleting a word from the unfamiliar-word book at the service. The page
// marks the word deleted locally at once; a registered user who signed in
// online also asks the service,
//   GET <service>/del_unfamiliar_word/?user=<user id>&code=<word code>
// and the local row goes only when the reply's <result> says 1 (deleted) or
// -1 (the service never had it). Anything else keeps the marked row, which
// then reaches the service with the word book's cache upload.

#include <optional>
#include <string>

#include "data/common/PrivateInfo.h"

namespace pages {

inline constexpr const char* kDeleteWordPath = "/del_unfamiliar_word/";

std::string DeletionUrl(const std::string& userId, const std::string& code);

// Only a registered user after an online login asks the service; a guest or
// an offline session keeps the marked row for the cache upload.
bool AsksServiceToDelete(const PrivateInfo& user);

// The number in the first top-level <result> element of the reply (its
// leading decimal number; no text or no number counts as 0); nullopt for a
// reply without one, an empty reply or one that is no XML.
std::optional<int> DeletionResult(const std::string& reply);

// 1 or -1: the service no longer holds the word.
bool IsDeletionConfirmed(const std::optional<int>& result);

}  // namespace pages
