#include "finance/posting/documentos_lancados.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "core/context/request_context.h"
#include "core/dataset/kvt_client_dataset.h"
#include "core/db/database_error.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/tables/sql_nomeado.h"
#include "finance/accounts/financeiro.h"
#include "finance/accounts/textos_financeiro.h"

namespace kvt::finance {
namespace {

core::Parametros ParametrosDocumento(int tipoConta, int tipoDocumentoOrigem, int chaveDocumentoOrigem) {
  core::Parametros p;
  p.ParamByName("TIPO").SetInteger(tipoConta);
  p.ParamByName("ORIGEM").SetInteger(tipoDocumentoOrigem);
  p.ParamByName("DOCUMENTO").SetInteger(chaveDocumentoOrigem);
  return p;
}

std::vector<int> ContasDoDocumento(core::RequestContext& ctx, int tipoConta, int tipoDocumentoOrigem,
                                   int chaveDocumentoOrigem) {
  core::Parametros p;
  p.ParamByName("ORIGEM").SetInteger(tipoDocumentoOrigem);
  p.ParamByName("DOCUMENTO").SetInteger(chaveDocumentoOrigem);
  core::TKVTClientDataSet contas =
      core::ConsultarClasseMetodo(ctx, TBD_Financeiro::ClasseConta(tipoConta, "SQLContasDocumento"), &p);
  std::vector<int> chaves;
  for (contas.First(); !contas.Eof(); contas.Next()) chaves.push_back(contas.GetInt("CHAVE"));
  std::sort(chaves.begin(), chaves.end());
  return chaves;
}

std::string Minusculas(std::string_view texto) {
  std::string s(texto);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "5 a 8, 10 e 12".
std::string ListaChaves(const std::vector<int>& chaves) {
  std::vector<std::string> faixas;
  for (std::size_t i = 0; i < chaves.size();) {
    std::size_t fim = i;
    while (fim + 1 < chaves.size() && chaves[fim + 1] == chaves[fim] + 1) ++fim;
    faixas.push_back(fim == i ? std::to_string(chaves[i])
                              : std::to_string(chaves[i]) + " a " + std::to_string(chaves[fim]));
    i = fim + 1;
  }
  std::string texto;
  for (std::size_t i = 0; i < faixas.size(); ++i) {
    if (i > 0) texto += i + 1 == faixas.size() ? " e " : ", ";
    texto += faixas[i];
  }
  return texto;
}

[[noreturn]] void RecusarJaLancado(core::RequestContext& ctx, int tipoConta, int tipoDocumentoOrigem,
                                   int chaveDocumentoOrigem) {
  throw core::TExcecoesWebService(
      "%s", MensagemDocumentoJaLancado(tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem,
                                       ContasDoDocumento(ctx, tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem)));
}

}  // namespace

bool DocumentoLancadoUmaVez(int tipoDocumentoOrigem, int chaveDocumentoOrigem) {
  return tipoDocumentoOrigem > core::tdAvulso && chaveDocumentoOrigem > 0;
}

std::string MensagemDocumentoJaLancado(int tipoConta, int tipoDocumentoOrigem, int chaveDocumentoOrigem,
                                       const std::vector<int>& contas) {
  const bool feminino = ArtigoOrigem(tipoDocumentoOrigem) == "a";
  std::string texto = (feminino ? "A " : "O ") + Minusculas(DescricaoOrigem(tipoDocumentoOrigem)) + " " +
                      std::to_string(chaveDocumentoOrigem) + " já foi " + (feminino ? "lançada" : "lançado") +
                      " no financeiro";
  if (!contas.empty()) {
    std::string nome = Minusculas(NomeTipoConta(tipoConta));  // "contas a receber"
    if (contas.size() == 1) nome.erase(nome.find(' ') - 1, 1);
    texto += " (" + nome + " " + ListaChaves(contas) + ")";
  }
  return texto + "; desfaça o lançamento antes de " + (feminino ? "lançá-la" : "lançá-lo") + " de novo.";
}

void RegistrarDocumentoLancado(core::RequestContext& ctx, int tipoConta, int tipoDocumentoOrigem,
                               int chaveDocumentoOrigem) {
  if (!DocumentoLancadoUmaVez(tipoDocumentoOrigem, chaveDocumentoOrigem)) return;
  if (!ContasDoDocumento(ctx, tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem).empty()) {
    RecusarJaLancado(ctx, tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem);
  }
  core::Parametros p = ParametrosDocumento(tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem);
  try {
    // A row of an earlier posting whose accounts are gone is left over. It
    // goes only while no account is there in the same statement: another
    // client's posting committed since the read above keeps its row.
    ctx.Conexao().Execute(
        "DELETE FROM TDOCUMENTOS_LANCADOS D WHERE D.NTIPOCONTA = :TIPO AND D.NTIPODOCORIGEM = "
        ":ORIGEM AND D.NDOCORIGEM = :DOCUMENTO AND NOT EXISTS (SELECT 1 FROM " +
            TabelaContas(tipoConta) + " C WHERE C.NTIPODOCORIGEM = D.NTIPODOCORIGEM AND C.NDOCORIGEM = D.NDOCORIGEM)",
        &p);
    ctx.Conexao().Execute(
        "INSERT INTO TDOCUMENTOS_LANCADOS (NTIPOCONTA, NTIPODOCORIGEM, NDOCORIGEM) VALUES (:TIPO, :ORIGEM, :DOCUMENTO)",
        &p);
  } catch (const core::db::DatabaseError& e) {
    // Another client posted it meanwhile and committed: its accounts are
    // visible now.
    if (e.ViolacaoChaveUnica()) RecusarJaLancado(ctx, tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem);
    throw;
  }
}

void LiberarDocumentoLancado(core::RequestContext& ctx, int tipoConta, int tipoDocumentoOrigem,
                             int chaveDocumentoOrigem) {
  core::Parametros p = ParametrosDocumento(tipoConta, tipoDocumentoOrigem, chaveDocumentoOrigem);
  ctx.Conexao().Execute(
      "DELETE FROM TDOCUMENTOS_LANCADOS WHERE NTIPOCONTA = :TIPO AND NTIPODOCORIGEM = :ORIGEM AND NDOCORIGEM = "
      ":DOCUMENTO",
      &p);
}

}  // namespace kvt::finance
