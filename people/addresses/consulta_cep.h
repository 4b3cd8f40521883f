#pragma once
// The postal-code lookup: asks the public postal-code service for the
// address of a CEP and turns it into place keys, creating the country,
// state, city and district it does not find yet. Used in process (goods
// receipt registers an imported note's supplier with it).

#include <string>
#include <string_view>

#include "core/enums/tipos_cadastro.h"
#include "people/addresses/download_cep.h"

namespace kvt::core {
class RequestContext;
}

namespace kvt::people {

// The service's answer.
struct TInformacoesCEP {
  std::string CEP;
  core::TTipoLogradouro TipoLogradouro = core::tlRua;
  std::string Logradouro;  // as returned, with its street-kind word
  std::string Bairro;
  std::string Localidade;
  std::string UF;
  std::string Estado;  // the state's name, when the service gives it
  std::string CodigoMunicipioIBGE;
};

// The same address as database keys (0 where there is none).
struct TInformacoesCEP_BD {
  std::string CEP;
  int TipoLogradouro = 0;
  std::string Logradouro;  // without its street-kind word
  int Bairro = 0;
  int Localidade = 0;
  int UF = 0;
  std::string CodigoMunicipioIBGE;  // left empty
  int Pais = 0;
};

// Where the service is and how long it may take. The settings
// "URLConsultaCEP" and "ArquivoCA" fill it at start.
struct ConfiguracaoConsultaCEP {
  std::string urlBase = "https://viacep.com.br/ws/";  // the 8 digits and "/xml" follow
  LimitesDownload limites;
};
void DefinirConfiguracaoConsultaCEP(ConfiguracaoConsultaCEP configuracao);
const ConfiguracaoConsultaCEP& ConfiguracaoConsultaCEPAtual();

class TConsultaCEP {
 public:
  explicit TConsultaCEP(core::RequestContext& ctx,
                        ConfiguracaoConsultaCEP configuracao = ConfiguracaoConsultaCEPAtual())
      : ctx_(ctx), configuracao_(std::move(configuracao)) {}

  // Raises "O CEP informado não é válido." for a code with anything but
  // digits and "-", empty or longer than 8 digits, and "Ocorreu um erro ao
  // tentar localizar o endereço." when the service cannot be read.
  TInformacoesCEP ConsultarCEP(std::string_view cep);
  // In the caller's transaction (or one of its own): raises "CEP não
  // localizado." for an answer without a code, and "Não foi possível
  // cadastrar ..." when a place cannot be saved, writing nothing then.
  TInformacoesCEP_BD ObterCadastrarDadosCEP(const TInformacoesCEP& info);

 private:
  core::RequestContext& ctx_;
  ConfiguracaoConsultaCEP configuracao_;
};

// The places of an address known without the service (a note's own
// address): found or created as ObterCadastrarDadosCEP does, in the
// caller's transaction, whether or not the address has a postal code.
TInformacoesCEP_BD ObterCadastrarLugares(core::RequestContext& ctx, const TInformacoesCEP& info);

// The fields of the service's XML reply (the children of its document
// element); raises std::runtime_error when the text is not XML.
TInformacoesCEP LerRespostaCEP(std::string_view xml);

}  // namespace kvt::people
