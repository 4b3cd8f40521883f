/*
 * Finds the supplier of an imported NF-e by CPF or CNPJ, or registers it from what the note says.
 * A new supplier takes three writes in a fixed order: the person, whose new key the other two
 * need, then its supplier relationship, then its commercial address. The address starts from the
 * note, has its gaps filled by the postal-code service, and is resolved to place keys before it is
 * stored. No transaction is opened here, so keeping the three writes together is up to the caller.
 */
#include "commerce/receiving/fornecedor_nfe.h"

#include <cstdio>

#include "core/enums/tipos_cadastro.h"
#include "core/errors/excecoes_web_service.h"
#include "core/log/server_log.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "core/text/ascii.h"
#include "core/text/endereco.h"
#include "core/text/textos.h"
#include "nfe/model/document/participantes.h"
#include "people/addresses/consulta_cep.h"
#include "people/addresses/enderecos_entidades.h"
#include "people/persons/cadastro_entidade.h"
#include "people/persons/relacionamento_entidades.h"

namespace kvt::commerce {
namespace {

using core::TExcecoesWebService;

constexpr int kTipoEntidadeFornecedor = 1;
constexpr int kTipoPessoaFisica = 0;
constexpr int kTipoPessoaJuridica = 1;

// The address as the note gives it, in the lookup's terms.
people::TInformacoesCEP EnderecoDaNota(const nfe::TenderEmit& e) {
  people::TInformacoesCEP info;
  // Zero stands for a missing postal code and leaves the field empty, which later stops the
  // lookup.
  if (e.CEP != 0) info.CEP = CEPOitoDigitos(e.CEP);
  info.Logradouro = core::Trim(e.xLgr);
  // The type is derived from the street text, which keeps its prefix until the address is stored.
  info.TipoLogradouro = core::ObterTipoLogradouro(info.Logradouro);
  info.Bairro = core::Trim(e.xBairro);
  info.Localidade = core::Trim(e.xMun);
  info.UF = core::Trim(e.UF);
  if (e.cMun != 0) info.CodigoMunicipioIBGE = std::to_string(e.cMun);
  return info;
}

// Looks at the four text parts only: a missing postal code or IBGE code alone does not make an
// address incomplete.
bool Completo(const people::TInformacoesCEP& info) {
  return !info.Logradouro.empty() && !info.Bairro.empty() && !info.Localidade.empty() && !info.UF.empty();
}

// What the note lacks, taken from the postal-code service when the note
// has a postal code; a service that cannot answer leaves the address as
// the note gave it (the import does not depend on it).
void CompletarPeloCEP(core::RequestContext& ctx, people::TInformacoesCEP& info) {
  // Without a gap to fill, or a code to search by, the service is not called.
  if (Completo(info) || info.CEP.empty()) return;
  people::TInformacoesCEP servico;
  try {
    servico = people::TConsultaCEP(ctx).ConsultarCEP(info.CEP);
  } catch (const std::exception& e) {
    core::AddLog("O endereço do fornecedor fica como a NF-e o traz: a consulta do CEP %s falhou (%s).", info.CEP,
                 e.what());
    return;
  }
  const auto completar = [](std::string& campo, const std::string& doServico) {
    if (campo.empty()) campo = core::Trim(doServico);
  };
  // Street and type are replaced together, because the type derived from an empty street says
  // nothing about the one the service returns.
  if (info.Logradouro.empty()) {
    info.Logradouro = core::Trim(servico.Logradouro);
    info.TipoLogradouro = servico.TipoLogradouro;
  }
  completar(info.Bairro, servico.Bairro);
  completar(info.Localidade, servico.Localidade);
  completar(info.UF, servico.UF);
  completar(info.CodigoMunicipioIBGE, servico.CodigoMunicipioIBGE);
}

void CadastrarEnderecoFornecedor(core::RequestContext& ctx, int fornecedor, const nfe::TenderEmit& e) {
  people::TInformacoesCEP info = EnderecoDaNota(e);
  CompletarPeloCEP(ctx, info);
  // Must come after the completion, since the district, city and state keys are obtained from the
  // names in `info`.
  const people::TInformacoesCEP_BD lugares = people::ObterCadastrarLugares(ctx, info);
  const core::TTipoLogradouro tipo = info.TipoLogradouro;
  // The type is stored in its own column, so its prefix is taken off the street name here.
  const std::string logradouro = core::Trim(core::RemoverTipoLogradouro(info.Logradouro, tipo));

  people::TBD_EnderecosEntidades endereco(ctx);
  endereco.Carregar(0);
  endereco.SetEntidade(fornecedor);
  endereco.SetTipoEndereco(core::tendComercial);
  endereco.SetTipoLogradouro(tipo);
  endereco.SetLogradouro(logradouro);
  endereco.SetNumero(e.nro);
  endereco.SetComplemento(e.xCpl);
  endereco.SetCEP(info.CEP);
  endereco.SetBairro(lugares.Bairro);
  endereco.SetCidade(lugares.Localidade);
  endereco.SetEstado(lugares.UF);
  endereco.SetPais(lugares.Pais);
  // Written with names, where the fields above hold keys. The type's enum value is the index into
  // the description table, so the two must keep the same order.
  endereco.SetEnderecoGoogleMaps(std::string(core::DescricoesTipoLogradouro[static_cast<std::size_t>(tipo)]) + " " +
                                 logradouro + ", " + e.nro + ", " + info.Bairro + ", " + info.Localidade + ", " +
                                 info.UF + ", Brasil");
  if (!endereco.Gravar()) throw TExcecoesWebService("Ocorreu um erro ao gravar o endereço do fornecedor da NFe.");
}

}  // namespace

// Restores the leading zeros a number cannot hold: 1310100 becomes "01310100". The width is a
// minimum, so a longer number is not cut.
std::string CEPOitoDigitos(int cep) {
  char texto[16];
  std::snprintf(texto, sizeof texto, "%08d", cep);
  return texto;
}

int LocalizarCadastrarFornecedor(core::RequestContext& ctx, const nfe::TEmit& emit, const std::string& documento) {
  core::Parametros busca;
  busca.ParamByName("CPF_CNPJ").SetText(documento);
  // Believed absent only when confirmed: another import may have just
  // registered it.
  const int existente = core::ObterInteiroClasseMetodoDecisivo(ctx, "TBD_CadastroEntidade.SQLChaveByCpfCnpj", &busca);
  // An existing registration is returned as it stands; the name, phone and address in the note do
  // not overwrite it.
  if (existente != 0) return existente;
  people::TBD_CadastroEntidade pessoa(ctx);
  pessoa.Carregar(0);
  pessoa.SetDescricao(emit.xNome);
  pessoa.SetNomeFantasia(emit.xFant);
  // Eleven digits make a CPF, hence an individual; any other length, even none, is registered as a
  // legal entity.
  pessoa.SetTipoPessoa(core::SomenteNumeros(emit.CNPJCPF, false).size() == 11 ? kTipoPessoaFisica
                                                                              : kTipoPessoaJuridica);
  pessoa.SetCPF_CNPJ(documento);
  pessoa.SetRG_IE(emit.IE);
  pessoa.SetBloqueado(false);
  pessoa.SetTelefone(emit.EnderEmit.fone);
  if (!pessoa.Gravar()) throw TExcecoesWebService("Ocorreu um erro ao gravar o fornecedor da NFe no banco de dados.");
  // Taken right after the insert, as the relationship and the address both refer to this key.
  const int fornecedor = pessoa.UltimaChaveInserida();

  people::TBD_RelacionamentoEntidades relacao(ctx);
  relacao.Carregar(0);
  relacao.SetChaveEntidade(fornecedor);
  relacao.SetTipoEntidade(kTipoEntidadeFornecedor);
  if (!relacao.Gravar()) throw TExcecoesWebService("Ocorreu um erro ao realizar o relacionamento do fornecedor.");

  CadastrarEnderecoFornecedor(ctx, fornecedor, emit.EnderEmit);
  return fornecedor;
}

}  // namespace kvt::commerce
