/*
 * Turns a postal code into database keys in two steps that the caller runs in order: ConsultarCEP
 * normalises the code, downloads the service's XML and reads it into a TInformacoesCEP, and
 * ObterCadastrarDadosCEP then resolves that answer into keys. Places are resolved from the country
 * down to the district, because each level is searched and saved with the key of the one above it.
 * A place that is not found is saved through CadastrarLugar. The settings sit in one process-wide
 * object, which a TConsultaCEP copies by default when it is built.
 */
#include "people/addresses/consulta_cep.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <exception>
#include <memory>
#include <stdexcept>

#include "core/context/request_context.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "core/text/ascii.h"
#include "core/text/endereco.h"
#include "people/places/bairros.h"
#include "people/places/cidades.h"
#include "people/places/estados.h"
#include "people/places/paises.h"

namespace kvt::people {
namespace {

// The one text the user sees for a failed download, a status other than 200 or an unreadable
// reply; the real cause goes to the server log.
constexpr const char* kErroLocalizar = "Ocorreu um erro ao tentar localizar o endereço.";

// Built on first use and shared by the setter and the getter below, so both work on the same
// object.
ConfiguracaoConsultaCEP& Configuracao() {
  static ConfiguracaoConsultaCEP configuracao;
  return configuracao;
}

// The code as the service is asked for it: 8 digits, leading zeros kept.
std::string DigitosCEP(std::string_view cep) {
  // Hyphens are dropped wherever they stand and any other non-digit is refused, spaces and dots
  // included. "1310-100" gives the 7 digits "1310100", which the last line pads to "01310100". A
  // lone "-" leaves nothing and is refused as empty.
  std::string digitos;
  for (const char c : cep) {
    if (c == '-') continue;
    if (c < '0' || c > '9') throw core::TExcecoesWebService("O CEP informado não é válido.");
    digitos.push_back(c);
  }
  if (digitos.empty() || digitos.size() > 8) throw core::TExcecoesWebService("O CEP informado não é válido.");
  return std::string(8 - digitos.size(), '0') + digitos;
}

// xmlNodeGetContent returns a buffer the caller owns, so it is held by a pointer that releases it
// with xmlFree. A null result becomes an empty string, which the lookup treats as a missing field.
std::string TextoDoNo(xmlNode* no) {
  std::unique_ptr<xmlChar, decltype(xmlFree)> texto(xmlNodeGetContent(no), xmlFree);
  return texto ? std::string(reinterpret_cast<const char*>(texto.get())) : std::string();
}

// Saves a new place through its table class (the same checks and audit as a
// client's write); a refusal stops the lookup with the place named.
template <typename Lugar, typename Preencher>
int CadastrarLugar(core::RequestContext& ctx, std::string_view tipo, const std::string& nome, const std::string& cep,
                   Preencher preencher) {
  // Both keep their failure values when a call below throws, so an exception and a plain refusal
  // by Gravar end in the same error after the catch.
  bool gravou = false;
  int chave = 0;
  try {
    const auto lugar = core::AbrirTabela<Lugar>(ctx, 0);
    preencher(*lugar);
    gravou = lugar->Gravar();
    chave = lugar->Chave();
  } catch (const std::exception& e) {
    core::AddLog("Consulta do CEP %s: %s %s não foi cadastrado: %s", cep, tipo, nome, e.what());
  }
  // A key of 0 also counts as failure: the callers use 0 for "not found", and it would otherwise
  // be stored as the parent of the next place.
  if (!gravou || chave == 0) {
    throw core::TExcecoesWebService("Não foi possível cadastrar %s do CEP %s.", std::string(tipo) + " " + nome, cep);
  }
  return chave;
}

// The service's answer has no country field, so every address is placed in Brazil, which is
// created when the query returns 0.
int LocalizarPais(core::RequestContext& ctx, const std::string& cep) {
  const int chave = core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_Paises.SQLLocalizarBrasil");
  if (chave != 0) return chave;
  return CadastrarLugar<TBD_Paises>(ctx, "o país", "Brasil", cep, [](TBD_Paises& p) { p.SetDescricao("Brasil"); });
}

int LocalizarEstado(core::RequestContext& ctx, const TInformacoesCEP& info, int pais) {
  core::Parametros p;
  p.ParamByName("SIGLA").SetText(info.UF);
  const int chave = core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_Estados.SQLLocalizarEstado", &p);
  if (chave != 0) return chave;
  // A blank state name falls back to the abbreviation: UF "SP" with Estado "  " is saved with "SP"
  // as both description and abbreviation.
  const std::string nome = core::Trim(info.Estado).empty() ? info.UF : info.Estado;
  return CadastrarLugar<TBD_Estados>(ctx, "o estado", nome, info.CEP, [&](TBD_Estados& e) {
    e.SetDescricao(nome);
    e.SetSigla(info.UF);
    e.SetChavePais(pais);
  });
}

int LocalizarCidade(core::RequestContext& ctx, const TInformacoesCEP& info, int estado) {
  core::Parametros p;
  p.ParamByName("CHAVE_ESTADO").SetInteger(estado);
  p.ParamByName("CIDADE").SetText(info.Localidade);
  // The city's IBGE code, when known, finds it under any spelling of its name.
  if (!info.CodigoMunicipioIBGE.empty()) p.ParamByName("IBGE").SetText(info.CodigoMunicipioIBGE);
  const int chave = core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_Cidades.SQLLocalizarCidade", &p);
  if (chave != 0) return chave;
  return CadastrarLugar<TBD_Cidades>(ctx, "a cidade", info.Localidade, info.CEP, [&](TBD_Cidades& c) {
    c.SetDescricao(info.Localidade);
    c.SetChaveEstado(estado);
    c.SetCodigoIBGE(info.CodigoMunicipioIBGE);
  });
}

// The district is searched by its name together with the city's key, so the city must be resolved
// first.
int LocalizarBairro(core::RequestContext& ctx, const TInformacoesCEP& info, int cidade) {
  core::Parametros p;
  p.ParamByName("CHAVE_CIDADE").SetInteger(cidade);
  p.ParamByName("BAIRRO").SetText(info.Bairro);
  const int chave = core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_Bairros.SQLLocalizarBairro", &p);
  if (chave != 0) return chave;
  return CadastrarLugar<TBD_Bairros>(ctx, "o bairro", info.Bairro, info.CEP, [&](TBD_Bairros& b) {
    b.SetDescricao(info.Bairro);
    b.SetChaveCidade(cidade);
  });
}

}  // namespace

void DefinirConfiguracaoConsultaCEP(ConfiguracaoConsultaCEP configuracao) { Configuracao() = std::move(configuracao); }

// Returns a reference to the live object, so a later DefinirConfiguracaoConsultaCEP shows through
// it; a TConsultaCEP already built keeps its own copy.
const ConfiguracaoConsultaCEP& ConfiguracaoConsultaCEPAtual() { return Configuracao(); }

// Reads only the direct children of the root, by exact lower-case name; unknown elements are
// ignored and a repeated one overwrites the earlier value. A valid XML without a "cep" element
// raises nothing here: it returns an empty CEP, which ObterCadastrarDadosCEP then refuses.
TInformacoesCEP LerRespostaCEP(std::string_view xml) {
  // No DTD, no entities expanded, no network: the reply comes from outside.
  constexpr int kOpcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> documento(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", kOpcoes), &xmlFreeDoc);
  if (!documento) throw std::runtime_error("resposta não é um XML válido");
  TInformacoesCEP info;
  xmlNode* raiz = xmlDocGetRootElement(documento.get());
  for (xmlNode* no = raiz ? raiz->children : nullptr; no; no = no->next) {
    if (no->type != XML_ELEMENT_NODE) continue;
    const std::string_view nome = reinterpret_cast<const char*>(no->name);
    if (nome == "cep") info.CEP = TextoDoNo(no);
    if (nome == "logradouro") {
      info.Logradouro = TextoDoNo(no);
      // The street kind is worked out from the full text, while Logradouro keeps its kind word;
      // ObterCadastrarLugares takes the word off later.
      info.TipoLogradouro = core::ObterTipoLogradouro(info.Logradouro);
    }
    if (nome == "bairro") info.Bairro = TextoDoNo(no);
    if (nome == "localidade") info.Localidade = TextoDoNo(no);
    if (nome == "uf") info.UF = TextoDoNo(no);
    if (nome == "estado") info.Estado = TextoDoNo(no);
    if (nome == "ibge") info.CodigoMunicipioIBGE = TextoDoNo(no);
  }
  return info;
}

TInformacoesCEP TConsultaCEP::ConsultarCEP(std::string_view cep) {
  // Built outside the try so that the "not valid" message of DigitosCEP reaches the caller as it
  // is, not replaced by kErroLocalizar.
  const std::string url = configuracao_.urlBase + DigitosCEP(cep) + "/xml";
  // A call to an outside service: the request is not run again after a
  // conflict, which would ask the service twice.
  ctx_.MarcarEfeitoExterno();
  try {
    return LerRespostaCEP(BaixarUrl(url, configuracao_.limites));
  } catch (const std::exception& e) {
    core::AddLog("Consulta do CEP %s falhou: %s", std::string(cep), e.what());
    throw core::TExcecoesWebService(kErroLocalizar);
  }
}

TInformacoesCEP_BD TConsultaCEP::ObterCadastrarDadosCEP(const TInformacoesCEP& info) {
  if (info.CEP.empty()) throw core::TExcecoesWebService("CEP não localizado.");
  return ObterCadastrarLugares(ctx_, info);
}

TInformacoesCEP_BD ObterCadastrarLugares(core::RequestContext& ctx, const TInformacoesCEP& info) {
  // A place that cannot be saved throws past Commit, so the places created before it in this call
  // are not kept on their own.
  core::db::TransactionScope transacao(ctx.Conexao());
  TInformacoesCEP_BD bd;
  bd.CEP = info.CEP;
  bd.TipoLogradouro = static_cast<int>(info.TipoLogradouro);
  bd.Logradouro = core::RemoverTipoLogradouro(info.Logradouro, info.TipoLogradouro);
  bd.Pais = LocalizarPais(ctx, info.CEP);
  // A missing level keeps key 0 and the next one is still resolved, with 0 as its parent.
  if (!info.UF.empty()) bd.UF = LocalizarEstado(ctx, info, bd.Pais);
  if (!info.Localidade.empty()) bd.Localidade = LocalizarCidade(ctx, info, bd.UF);
  // Trimmed, unlike the tests above, so a district made only of spaces counts as none and creates
  // no row.
  if (!core::Trim(info.Bairro).empty()) bd.Bairro = LocalizarBairro(ctx, info, bd.Localidade);
  transacao.Commit();
  return bd;
}

}  // namespace kvt::people
