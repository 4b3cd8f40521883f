/*
 * Answers map requests from memory, so that tests need no outside service. The constructor loads
 * the recorded answers and then creates the local server, which passes each request to Responder.
 * That reduces the target to a key with Chave and looks it up, falling back to a "nothing found"
 * answer. Gravar and DefinirAtrasoLento can change the answers and the delay while it serves, so
 * those are guarded by mutex_.
 */
#include "testing/rest/provedor_mapa_local.h"

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "server/http/caminho_rest.h"

namespace kvt::teste {
namespace {

constexpr const char* kTipoJson = "application/json; charset=utf-8";

// Query names that every request of a kind carries: they do not tell
// answers apart.
const std::set<std::string>& ParametrosFixos() {
  static const std::set<std::string> fixos{"format", "addressdetails", "accept-language", "limit", "alternatives",
                                           "steps",  "overview",       "annotations",     "key"};
  return fixos;
}

std::string LerArquivo(const std::filesystem::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) throw std::runtime_error("não foi possível ler " + arquivo.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Decodificado(const std::string& texto) {
  std::string comEspacos = texto;
  // Plus signs become spaces before the percent decoding, so that an encoded plus survives:
  // "a+b%2Bc" gives "a b+c". When decoding yields no value, the text is returned untouched.
  for (char& c : comEspacos) {
    if (c == '+') c = ' ';
  }
  return server::http::DecodificarPercentual(comEspacos).value_or(texto);
}

}  // namespace

std::filesystem::path ProvedorMapaLocal::PastaGravada() { return KVT_MAPA_GRAVADO; }

ProvedorMapaLocal::ProvedorMapaLocal(const std::filesystem::path& pasta) {
  const std::filesystem::path indice = pasta / "indice.json";
  // A folder without an index is accepted and leaves the provider with no answers. The keys are
  // stored as written, so they must already have the form Chave produces.
  if (std::filesystem::exists(indice)) {
    const nlohmann::json j = nlohmann::json::parse(LerArquivo(indice));
    for (const auto& [chave, arquivo] : j.items()) {
      respostas_[chave] = {200, LerArquivo(pasta / arquivo.get<std::string>())};
    }
  }
  // Created last, so no request can arrive while the loop above fills respostas_ without the lock.
  servidor_ = std::make_unique<ServidorLocal>([this](const ServidorLocal::Requisicao& r) { return Responder(r); });
}

ProvedorMapaLocal::~ProvedorMapaLocal() = default;

std::string ProvedorMapaLocal::Url() const { return servidor_->Endereco(); }

// An answer already held under the key is replaced. The key must be in the decoded form of Chave,
// or no request will match it.
void ProvedorMapaLocal::Gravar(const std::string& chave, std::string corpo, int status) {
  std::lock_guard lock(mutex_);
  respostas_[chave] = {status, std::move(corpo)};
}

void ProvedorMapaLocal::DefinirAtrasoLento(std::chrono::milliseconds atraso) {
  std::lock_guard lock(mutex_);
  atrasoLento_ = atraso;
}

std::size_t ProvedorMapaLocal::Contar(const std::string& prefixo) const {
  std::size_t n = 0;
  for (const auto& r : servidor_->Recebidas()) {
    // The raw target is compared, not its key, so a request sent under "/lento/route/" does not
    // count for "/route/".
    if (r.alvo.starts_with(prefixo)) ++n;
  }
  return n;
}

std::vector<std::string> ProvedorMapaLocal::Alvos() const {
  std::vector<std::string> alvos;
  for (const auto& r : servidor_->Recebidas()) alvos.push_back(r.alvo);
  return alvos;
}

// "/search?q=Rua+A&format=json&limit=1" becomes "/search?q=Rua A". The remaining parameters keep
// their order, so the same ones in another order make a different key.
std::string ProvedorMapaLocal::Chave(const std::string& alvo) {
  const std::size_t interrogacao = alvo.find('?');
  std::string chave = Decodificado(alvo.substr(0, interrogacao));
  if (interrogacao == std::string::npos) return chave;
  std::string consulta;
  std::istringstream partes(alvo.substr(interrogacao + 1));
  for (std::string par; std::getline(partes, par, '&');) {
    const std::size_t igual = par.find('=');
    const std::string nome = par.substr(0, igual);
    if (ParametrosFixos().count(nome) != 0) continue;
    // A parameter without "=" gets an empty value: "x" becomes "x=".
    consulta += (consulta.empty() ? "" : "&") + nome + "=" +
                (igual == std::string::npos ? std::string() : Decodificado(par.substr(igual + 1)));
  }
  return consulta.empty() ? chave : chave + "?" + consulta;
}

ServidorLocal::Resposta ProvedorMapaLocal::Responder(const ServidorLocal::Requisicao& r) {
  std::string alvo = r.alvo;
  std::chrono::milliseconds atraso{0};
  if (alvo.starts_with("/falha/")) return {500, R"({"message":"erro interno"})", kTipoJson};
  if (alvo.starts_with("/lento/")) {
    // Drops the six characters of "/lento" and keeps the next slash, so "/lento/route/..." finds
    // the same answer as "/route/...".
    alvo = alvo.substr(6);
    // This lock ends with the block; mutex_ is locked again below, and holding it until then would
    // deadlock.
    std::lock_guard lock(mutex_);
    atraso = atrasoLento_;
  }
  const std::string chave = Chave(alvo);
  ServidorLocal::Resposta resposta{200, "", kTipoJson};
  resposta.atrasoEnvio = atraso;
  {
    std::lock_guard lock(mutex_);
    const auto it = respostas_.find(chave);
    if (it != respostas_.end()) {
      resposta.status = it->second.first;
      resposta.corpo = it->second.second;
      return resposta;
    }
  }
  // Unrecorded keys get an answer by kind: an empty list with 200 for a search, 400 for a route or
  // table, 404 for the rest. The delay applies to them too.
  if (chave.starts_with("/search")) {
    resposta.corpo = "[]";
  } else if (chave.starts_with("/route/") || chave.starts_with("/table/")) {
    resposta.status = 400;
    resposta.corpo = R"({"code":"NoRoute","message":"Impossible route between points"})";
  } else {
    resposta.status = 404;
    resposta.corpo = R"({"code":"NotFound"})";
  }
  return resposta;
}

}  // namespace kvt::teste
