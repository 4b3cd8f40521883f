#pragma once
// The text a client may read for any exception: a message of ours as it
// is; the database engine's refusals as a message of ours (the engine's
// text goes to the log); the terse texts of libraries ("stoi", a JSON
// parser's position) as a plain sentence. Every place that turns a caught
// exception into a reply uses it, so no engine or library text reaches a
// client.

#include <exception>
#include <string>

namespace kvt::core {

std::string MensagemDaExcecao(const std::exception& e);

}  // namespace kvt::core
