#include "server/attachments/servidor_anexos.h"

#include <filesystem>
#include <memory>

#include "core/context/request_context.h"
#include "core/db/transaction_scope.h"
#include "core/errors/excecoes_web_service.h"
#include "core/tables/exigir_registro.h"
#include "core/tables/registro_tabelas.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"
#include "server/attachments/anexos.h"
#include "server/attachments/arquivo_anexo.h"
#include "server/attachments/nome_anexo.h"
#include "server/attachments/texto_base64.h"

namespace kvt::server {
namespace {

constexpr const char kArquivo[] = "arquivo anexado";
constexpr const char kIcone[] = "ícone do anexo";

// The Base64 text of an argument: the value of the object's first pair,
// whatever its name. `oQue` names the argument in the messages; `exame`,
// when given, receives what the check found.
std::string_view TextoBase64(const rest::TextoDoObjeto& objeto, const char* oQue, ExameBase64* exame = nullptr) {
  if (!objeto.EhTexto()) {
    throw core::TExcecoesWebService("O primeiro par do objeto do %s deve trazer o seu texto em Base64.", oQue);
  }
  const std::string_view texto = objeto.Texto();
  const ExameBase64 visto = ExaminarBase64(texto);
  if (!visto.base64) throw core::TExcecoesWebService("O texto do %s não está em Base64.", oQue);
  if (exame) *exame = visto;
  return texto;
}

// The register each place of an attachment points into, by TLocalAnexo.
struct DonoAnexo {
  core::TLocalAnexo local;
  const char* tabela;
  core::FormatText naoEncontrado;
};
constexpr DonoAnexo kDonos[] = {
    {core::laCadastroEntidades, "TENTIDADES", "A pessoa %d não foi encontrada."},
    {core::laCadastroFrota, "TFROTA", "O veículo %d não foi encontrado."},
    {core::laCadastroMultas, "TMULTAS", "A multa %d não foi encontrada."},
    {core::laCadastroPacotesViagens, "TPACOTES_VIAGENS", "O pacote de viagem %d não foi encontrado."},
    {core::laVendasPacotesViagens, "TVENDAS_PACOTES_VIAGENS", "A venda de pacote de viagem %d não foi encontrada."},
    {core::laCabecalhoModeloContrato, "TMODELOS_CONTRATO", "O modelo de contrato %d não foi encontrado."},
};

// TANEXOS has no foreign key behind its place and record (the record may be
// in any of several registers): an attachment of nothing would be stored
// and listed by no one.
void ExigirDonoAnexo(core::RequestContext& ctx, int local, int registro) {
  for (const DonoAnexo& dono : kDonos) {
    if (static_cast<int>(dono.local) == local) return core::ExigirRegistro(ctx, dono.tabela, registro, dono.naoEncontrado);
  }
  throw core::TExcecoesWebService("Local de anexo inválido: %d.", local);
}

// The name as a quoted literal: 'contrato.pdf', inner quotes doubled.
std::string EntreAspas(const std::string& nome) {
  std::string citado = "'";
  for (const char c : nome) {
    citado += c;
    if (c == '\'') citado += c;
  }
  return citado + "'";
}

}  // namespace

bool TdmServerAnexos::UpdateAnexarArquivoBase64(std::string_view ANomeArquivo, int ALocalArquivo, int AChaveRegistro,
                                                const rest::TextoDoObjeto& AArquivoBase64,
                                                const rest::TextoDoObjeto& AIconeArquivoBase64) {
  ExameBase64 exame;
  const std::string_view arquivo = TextoBase64(AArquivoBase64, kArquivo, &exame);
  const std::string icone =
      AIconeArquivoBase64.Vazio() ? std::string() : std::string(TextoBase64(AIconeArquivoBase64, kIcone));
  const std::filesystem::path pasta = PastaAnexos();
  CriarPastaAnexos(pasta);

  core::db::TransactionScope transacao(Contexto().Conexao());
  ExigirDonoAnexo(Contexto(), ALocalArquivo, AChaveRegistro);
  const auto anexo = core::AbrirTabela<TBD_Anexos>(Contexto(), 0);
  // TANEXOS has one name column, which clients list and save files under:
  // it takes the safe form of the name.
  anexo->SetNomeArquivo(NomeAnexoSeguro(ANomeArquivo));
  anexo->SetLocalAnexo(static_cast<core::TLocalAnexo>(ALocalArquivo));
  anexo->SetRegistro(AChaveRegistro);
  anexo->SetIconeBase64(icone);
  if (!anexo->Gravar()) return false;
  // The file takes its name before the commit and loses it if the commit fails.
  GravacaoAnexo gravacao(pasta, anexo->Chave(), arquivo, exame.emLinhasCRLF);
  // From here a file of the folder carries the attachment's name (one of
  // that name is replaced): the call is not run again after a conflict.
  Contexto().MarcarEfeitoExterno();
  gravacao.Publicar();
  transacao.Commit();
  gravacao.Manter();
  return true;
}

rest::ResultadoRest TdmServerAnexos::GetAnexoBase64(int AChaveAnexo) {
  const auto anexo = core::AbrirTabela<TBD_Anexos>(Contexto(), AChaveAnexo);
  // An empty text is an empty file's answer; a key without a row is an error.
  if (AChaveAnexo == 0 || anexo->Chave() != AChaveAnexo) {
    throw core::TExcecoesWebService("O anexo %d não foi encontrado.", AChaveAnexo);
  }
  // Megabytes of text: the reply is made from the file as it goes out.
  std::unique_ptr<rest::CorpoEmPedacos> resposta = RespostaArquivoAnexo(PastaAnexos(), AChaveAnexo);
  if (!resposta) {
    throw core::TExcecoesWebService("O arquivo %s não foi encontrado no servidor.", EntreAspas(anexo->NomeArquivo()));
  }
  return rest::ResultadoRest::Pedacos(std::move(resposta));
}

bool TdmServerAnexos::ExcluirAnexo(int AChaveAnexo) {
  const auto anexo = core::AbrirTabela<TBD_Anexos>(Contexto(), AChaveAnexo);
  if (AChaveAnexo == 0 || anexo->Chave() != AChaveAnexo) return false;
  return anexo->Excluir(false);
}

void TdmServerAnexos::Registrar(rest::Registros& registros) {
  // Test programs fill several module registries over the process's one
  // table registry: the class goes in once.
  if (!registros.tabelas.Encontrar(TBD_Anexos::kNome)) TBD_Anexos::Registrar(registros.tabelas);
  registros.modulos.Registrar<TdmServerAnexos>()
      .Metodo<&TdmServerAnexos::UpdateAnexarArquivoBase64>("UpdateAnexarArquivoBase64")
      .Metodo<&TdmServerAnexos::GetAnexoBase64>("GetAnexoBase64")
      .Metodo<&TdmServerAnexos::ExcluirAnexo>("ExcluirAnexo");
}

}  // namespace kvt::server
