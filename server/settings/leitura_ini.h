#pragma once
// The settings file's text as sections of "key=value" lines. Blank lines
// and lines starting with ";" or "#" are comments. A section may be written
// again further down (a block pasted at the end of the file): its keys join
// those of the first, and a key it repeats takes the later value. Within
// one block a key written twice is refused, as are a line that is no
// section, key or comment and a key before any section; the message names
// the file, the line and the section or key.

#include <boost/property_tree/ptree.hpp>

#include <string>
#include <string_view>

namespace kvt::server {

// `texto` without a byte-order mark; `arquivo` names the file in messages.
// Raises std::runtime_error with the message.
boost::property_tree::ptree LerTextoIni(std::string_view texto, const std::string& arquivo);

}  // namespace kvt::server
