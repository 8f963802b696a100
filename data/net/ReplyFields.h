#pragma once
// Fields that every reader of a service reply takes the same way: attribute
// texts and numbers, and the check of a pronunciation path. Pure functions;
// any thread.

#include <string>
#include <string_view>

class TiXmlElement;

// The attribute's text, empty when it is missing.
std::string ReplyAttr(const TiXmlElement& element, const char* name);

// The attribute read with ReplyNumber.
int ReplyNumberAttr(const TiXmlElement& element, const char* name);

// True for a path on the file server: begins with one "/", holds no ".."
// segment (also percent-encoded), no backslash, no control character or
// blank, no "?" or "#" other than the one a pronunciation query may carry.
bool IsFileServerPath(std::string_view soundurl);

// A decimal number of a reply: the leading digits with an optional sign, 0
// for a text without (the lenient reading of the service's numbers).
int ReplyNumber(const char* text);
