#pragma once
// The upload endpoints read their bodies as XML documents, and a document
// holds many times its body's size in nodes: many large uploads at once
// would each hold one. They take turns instead; each turn is short, as a
// body is checked in one pass before it is parsed (ReplyXml.h).

#include <mutex>

namespace service {

// Held while a body is parsed and its document read.
std::unique_lock<std::mutex> UploadXmlTurn();

}  // namespace service
