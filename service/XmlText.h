#pragma once
// Text from outside (a query value, an uploaded value, an exception's words)
// made fit to stand in the service's XML, which is declared UTF-8: bytes that
// are no UTF-8, and characters that XML 1.0 does not allow, become U+FFFD.
// Pure functions; any thread.

#include <string>
#include <string_view>

namespace service {

// The text with every malformed UTF-8 sequence and every character outside
// XML's (control characters other than tab, line feed and carriage return,
// U+FFFE, U+FFFF) replaced by U+FFFD. Markup characters stay: a writer that
// escapes them (TinyXML) comes after.
std::string XmlSafeText(std::string_view text);

// XmlSafeText with & < > " ' escaped, for text put between tags by hand.
std::string XmlEscapedText(std::string_view text);

}  // namespace service
