/*
 * Attaches a salesperson to a whole document, or an installer to one line of a document, for the
 * origin kinds in a fixed table. Both calls take the same path: the origin code picks the table
 * names, the document or line is checked to exist, then the person, and last one link row is
 * inserted. The checks throw, so the insert is reached only when both rows were found. The link
 * keeps the origin beside the key, because a key alone does not say which table it belongs to.
 */
#include "commerce/services/server_pessoas_documento.h"

#include "commerce/gravacao_comercio.h"
#include "commerce/services/servicos.h"
#include "core/enums/tipos.h"
#include "core/errors/excecoes_web_service.h"
#include "core/tables/exigir_registro.h"
#include "rest/registro_modulos.h"
#include "rest/registros.h"

namespace kvt::commerce {
namespace {

// The documents that carry salespeople and installers, by origin kind: the
// document's table and its lines' table.
struct DocumentoComPessoas {
  int origem;
  // Used when a salesperson is attached; the installer call reads the lines' table instead.
  const char* documentos;
  const char* itens;
};

constexpr DocumentoComPessoas kDocumentosComPessoas[] = {
    {core::tdPedidoVenda, "TPEDIDO_VENDA", "TITENS_PEDIDO_VENDA"},
    {core::tdDevolucaoVenda, "TDEVOLUCOES", "TITENS_DEVOLUCAO"},
    {core::tdRecebimento, "TRECEBIMENTO_PRODUTOS", "TITENS_RECEBIMENTO_PRODUTOS"},
    {core::tdNotaFiscal, "TNOTA_FISCAL", "TITENS_NOTA_FISCAL"},
    {core::tdVendaPacoteViagem, "TVENDAS_PACOTES_VIAGENS", "TITENS_VENDA_PACOTE_VIAGEM"},
};

// The reference points into the constant table, so it stays valid after the return. An origin that
// is not listed throws here, before a query is made, and the callers need no test for a missing
// entry.
const DocumentoComPessoas& DocumentoDaOrigem(int origem) {
  for (const DocumentoComPessoas& d : kDocumentosComPessoas) {
    if (d.origem == origem) return d;
  }
  throw core::TExcecoesWebService("A origem de documento %d não aceita vendedores nem instaladores.", origem);
}

}  // namespace

bool TdmServerVendedores::UpdateAdicionarVendedorDocumento(int aOrigemDocumento, int aChaveDocumento,
                                                           int aChaveVendedor) {
  core::RequestContext& ctx = Contexto();
  const DocumentoComPessoas& documento = DocumentoDaOrigem(aOrigemDocumento);
  // The key is sought only in the table of the given origin: key 40 sent with tdNotaFiscal must be
  // a row of TNOTA_FISCAL, even if a sales order 40 exists.
  if (!core::RegistroExiste(ctx, documento.documentos, aChaveDocumento)) {
    throw core::TExcecoesWebService("Documento %d (origem %d) não encontrado.", aChaveDocumento, aOrigemDocumento);
  }
  core::ExigirRegistro(ctx, "TENTIDADES", aChaveVendedor, "Vendedor %d não encontrado.");
  // No earlier link is looked for, so repeating the call asks for another row. A zero result from
  // the insert reaches the client as false.
  return InserirRegistro<TBD_VendedoresDocumento>(Contexto(), {{"NORIGEM_DOCUMENTO", core::Value(aOrigemDocumento)},
                                                               {"NDOCUMENTO", core::Value(aChaveDocumento)},
                                                               {"NCHVENDEDOR", core::Value(aChaveVendedor)}}) != 0;
}

void TdmServerVendedores::Registrar(rest::Registros& registros) {
  using M = TdmServerVendedores;
  registros.modulos.Registrar<M>().Metodo<&M::UpdateAdicionarVendedorDocumento>("UpdateAdicionarVendedorDocumento");
}

bool TdmServerInstaladores::UpdateAdicionarInstaladorItemDocumento(int aOrigemDocumento, int aChaveItemDocumento,
                                                                   int aChaveInstalador) {
  core::RequestContext& ctx = Contexto();
  const DocumentoComPessoas& documento = DocumentoDaOrigem(aOrigemDocumento);
  // The key is that of a line, not of the document: 91 with tdPedidoVenda means row 91 of
  // TITENS_PEDIDO_VENDA, whatever order it belongs to.
  if (!core::RegistroExiste(ctx, documento.itens, aChaveItemDocumento)) {
    throw core::TExcecoesWebService("Item de documento %d (origem %d) não encontrado.", aChaveItemDocumento,
                                    aOrigemDocumento);
  }
  core::ExigirRegistro(ctx, "TENTIDADES", aChaveInstalador, "Instalador %d não encontrado.");
  return InserirRegistro<TBD_InstaladoresItemDocumento>(Contexto(),
                                                        {{"NORIGEM_DOCUMENTO", core::Value(aOrigemDocumento)},
                                                         {"NCHITEM_DOCUMENTO", core::Value(aChaveItemDocumento)},
                                                         {"NCHINSTALADOR", core::Value(aChaveInstalador)}}) != 0;
}

void TdmServerInstaladores::Registrar(rest::Registros& registros) {
  using M = TdmServerInstaladores;
  registros.modulos.Registrar<M>().Metodo<&M::UpdateAdicionarInstaladorItemDocumento>(
      "UpdateAdicionarInstaladorItemDocumento");
}

}  // namespace kvt::commerce
