#include "commerce/receiving/importacao_xml_nfe.h"

#include <cmath>
#include <ctime>
#include <string>
#include <vector>
#include <memory>
#include <optional>

#include "commerce/fiscal/tabelas_fiscais.h"
#include "commerce/gravacao_comercio.h"
#include "commerce/products/produtos.h"
#include "commerce/invoices/confirmacao_sefaz.h"
#include "commerce/receiving/autorizacao_nfe_fornecedor.h"
#include "commerce/receiving/fornecedor_nfe.h"
#include "commerce/receiving/recebimentos.h"
#include "commerce/receiving/travas_importacao.h"
#include "core/context/request_context.h"
#include "core/db/database_error.h"
#include "core/db/leitura_decisiva.h"
#include "core/db/transaction_scope.h"
#include "core/enums/tipos_cadastro.h"
#include "core/errors/excecoes_web_service.h"
#include "core/system_tables/configuracoes.h"
#include "core/tables/sql_nomeado.h"
#include "core/tables/sql_nomeado_decisivo.h"
#include "core/text/ascii.h"
#include "core/text/endereco.h"
#include "core/text/textos.h"
#include "core/text/utf8.h"
#include "nfe/model/validators/validators.h"
#include "nfe/model/xml/analise_xml.h"
#include "nfe/model/xml/proc_nfe.h"
#include "nfe/services/component/configuracao_servidor_nfe.h"
#include "nfe/services/component/danfe_base.h"
#include "nfe/services/component/kvt_nfe.h"
#include "nfe/services/ssl/assinante_empresa.h"
#include "nfe/services/ssl/assinatura_xml.h"
#include "people/companies/empresa.h"
#include "people/persons/cadastro_entidade.h"

namespace kvt::commerce {
namespace {

using core::TExcecoesWebService;

constexpr const char* kXmlIlegivel = "Não foi possível ler o XML. Possívelmente a estrutura do mesmo está errada.";
constexpr int kRegimeNormal = 2;  // TnfeCRT crtRegimeNormal

// The component of one import: no certificate and no web services, only
// the reader and the signature check.
struct DocumentoImportado {
  std::unique_ptr<nfe::TKVTNFe> componente = std::make_unique<nfe::TKVTNFe>();
  nfe::NotaFiscal* nota = nullptr;
  std::string xml;  // what is kept: the verified note in its nfeProc, with its protocol
  const nfe::TNFe& NFe() const { return nota->NFe; }
};

// The instant the note was emitted: dhEmi less its UTC offset ("-03:00");
// a moment without an offset is taken as UTC.
std::time_t InstanteEmissao(const nfe::TIde& ide) {
  constexpr double kDiasAte1970 = 25569.0;
  std::time_t instante = static_cast<std::time_t>(std::llround((ide.dEmi.Serial() - kDiasAte1970) * 86400.0));
  const std::string& fuso = ide.dEmiFuso;
  const auto digito = [&](std::size_t i) { return fuso[i] >= '0' && fuso[i] <= '9' ? fuso[i] - '0' : 0; };
  if (fuso.size() == 6 && (fuso[0] == '+' || fuso[0] == '-') && fuso[3] == ':') {
    const int segundos = ((digito(1) * 10 + digito(2)) * 60 + digito(4) * 10 + digito(5)) * 60;
    instante += fuso[0] == '-' ? segundos : -segundos;
  }
  return instante;
}

// Requires that the note's signer is its issuer: the certificate names the
// emitter (its CNPJ, or another establishment of the same 8-digit root),
// was valid when the note was emitted, is one for signing, and chains
// through the hierarchy configured for suppliers' signers. A certificate
// of another holder is told as such, naming both; one of the emitter's
// that the hierarchy refuses is told with the hierarchy's reason.
void ExigirAssinaturaDoEmitente(const nfe::TNFe& nfe, std::string_view certificado) {
  const std::string emitente = core::SomenteNumeros(nfe.Emit.CNPJCPF, false);
  const nfe::AssinanteDoEmitente r = nfe::ConferirAssinanteDoEmitente(
      certificado, emitente, nfe::ConfiguracaoServidorNFeAtual().arquivoCAAssinantes, InstanteEmissao(nfe.Ide),
      TextoMomentoSefaz(nfe.Ide.dEmi, nfe.Ide.dEmiFuso));
  const std::string tipo = emitente.size() == 11 ? "CPF" : "CNPJ";
  switch (r.recusa) {
    case nfe::AssinanteDoEmitente::Recusa::Nenhuma: return;
    case nfe::AssinanteDoEmitente::Recusa::OutroTitular:
      throw TExcecoesWebService(
          "A NF-e foi assinada pelo certificado de %s, e não pelo emitente (%s %s): %s. O documento não pode ser "
          "importado.",
          core::TextoParaMensagem(r.assinante), tipo, nfe::FormatarCNPJouCPF(emitente), r.motivo);
    case nfe::AssinanteDoEmitente::Recusa::Ilegivel:
      throw TExcecoesWebService("O certificado que assinou a NF-e não pôde ser lido: %s. O documento não pode ser "
                                "importado.",
                                r.motivo);
    case nfe::AssinanteDoEmitente::Recusa::Hierarquia: break;
  }
  throw TExcecoesWebService("O certificado de %s, que assinou a NF-e do emitente (%s %s), não foi aceito: %s. O "
                            "documento não pode ser importado.",
                            core::TextoParaMensagem(r.assinante), tipo, nfe::FormatarCNPJouCPF(emitente), r.motivo);
}

// The text kept of the note: its verified NFe element serialised from the
// parse, in an nfeProc with the protocol the document carries when that
// protocol is the note's (its key, environment and digest).
std::string TextoGuardado(const nfe::NotaFiscal& nota, std::string_view xml, const std::string& elemento) {
  if (!nota.ProtocoloDaNota()) return elemento;
  const std::optional<std::string> protocolo = nfe::ElementoSerializadoXML(xml, "protNFe");
  if (!protocolo) return elemento;
  nfe::TProcNFe proc;
  proc.XML_NFe = elemento;
  proc.XML_prot = *protocolo;
  proc.Versao = nota.NFe.procNFe.Versao.empty() ? "4.00" : nota.NFe.procNFe.Versao;
  if (!proc.GerarXML()) throw TExcecoesWebService("O nfeProc da NF-e não pôde ser montado.");
  return proc.Gerador.ArquivoFormatoXML;
}

// The text the reader and the signature check read alike
// (nfe::DocumentoComoLido): a byte-order mark, the encoding its
// declaration names, comments and what lies outside the note's root
// dropped, CDATA made text; an instruction inside it is refused naming it.
std::string TextoDoDocumento(std::string_view recebido) {
  try {
    return nfe::DocumentoComoLido(recebido);
  } catch (const nfe::MarcacaoRecusada& e) {
    throw TExcecoesWebService("%s: o documento não pode ser importado.", std::string(e.what()));
  } catch (const nfe::ErroXml& e) {
    throw TExcecoesWebService("%s %s", kXmlIlegivel, std::string(e.what()));
  }
}

// Reads the text (the reader refuses a DTD, a text that is not XML and one
// above its size limit, with its own message) and accepts only a note
// signed by its issuer: its one signature verifies over the whole text
// (nothing outside the signed element that a reader could take for a
// note, nothing unsigned inside the signature) and its signer is the
// emitter. A note changed after its issuer signed it, or signed by anyone
// else, is not the note the authority authorised. The note is then read
// from its verified element alone.
DocumentoImportado LerDocumento(std::string_view recebido) {
  DocumentoImportado d;
  const std::string xml = TextoDoDocumento(recebido);
  if (!d.componente->NotasFiscais().LoadFromString(xml)) {
    throw TExcecoesWebService("%s", kXmlIlegivel);
  }
  d.nota = &d.componente->NotasFiscais()[0];
  std::string erro;
  nfe::AssinaturaConferida conferida;
  if (!nfe::VerificarAssinaturaXML(xml, {.docElement = "NFe", .infElement = "infNFe"}, erro, &conferida) ||
      !nfe::MesmoDigest(d.nota->NFe.signature.DigestValue, conferida.digest)) {
    const std::string motivo = erro.empty() ? std::string() : " " + erro + ".";
    throw TExcecoesWebService("A assinatura digital do XML não é válida: o documento não pode ser importado.%s",
                              motivo);
  }
  ExigirAssinaturaDoEmitente(d.NFe(), conferida.certificado);
  ExigirAutorizacaoDaNota(*d.nota);
  d.xml = TextoGuardado(*d.nota, xml, conferida.elemento);
  // What is imported is read from the verified element alone, with the
  // protocol checked above.
  nfe::TProcNFe protocolo;
  protocolo.Assign(d.nota->NFe.procNFe);
  d.nota->LerXML(conferida.elemento);
  d.nota->NFe.procNFe.Assign(protocolo);
  return d;
}

core::Parametros Parametro(const char* nome, core::Value valor) {
  core::Parametros p;
  p.ParamByName(nome).value = std::move(valor);
  return p;
}

// A key (or count) found by a named lookup. A miss decides that something
// is registered, so it is confirmed by a read that cannot skip a row
// another import just committed.
int Inteiro(core::RequestContext& ctx, std::string_view classeMetodo, const core::Parametros& p) {
  return core::ObterInteiroClasseMetodoDecisivo(ctx, classeMetodo, &p);
}

// "SEM GTIN" (what a note writes for goods without one) or a code whose
// check digit fails is no barcode: it would tie unrelated products together.
bool CodigoBarrasValido(std::string_view ean) { return !ean.empty() && nfe::ValidarGTIN(ean); }

// The product of an item: by a valid barcode; else by the supplier's code,
// among the products this supplier delivered before under it (another
// supplier's code, or the shop's own, names something else); else, for an
// item without a code, by its exact description.
int LocalizarProduto(core::RequestContext& ctx, const nfe::TProd& prod, int fornecedor) {
  const std::string ean = core::Trim(prod.cEAN);
  if (CodigoBarrasValido(ean)) {
    return Inteiro(ctx, "TBD_Produtos.SQLLocalizaProdutoPorCodigoBarras", Parametro("CODIGO_BARRAS", ean));
  }
  const std::string codigo = core::Trim(prod.cProd);
  if (!codigo.empty()) {
    if (fornecedor == 0) return 0;
    core::Parametros p = Parametro("CODIGO", codigo);
    p.ParamByName("FORNECEDOR").SetInteger(fornecedor);
    return Inteiro(ctx, "TBD_ItensRecebimentoProdutos.SQLProdutoCodigoFornecedor", p);
  }
  return Inteiro(ctx, "TBD_Produtos.SQLLocalizaProdutoPorDescricao", Parametro("DESCRICAO", prod.xProd));
}

int CadastrarProduto(core::RequestContext& ctx, const nfe::TProd& prod, int tabelaPreco, int ncm) {
  const std::string ean = core::Trim(prod.cEAN);
  TBD_Produtos produto(ctx);
  produto.ObterCampos(0);
  PreencherCampos(produto, {{"TDESCRICAO", prod.xProd},
                            {"TCODIGO_PRODUTO", prod.cProd},
                            {"TCODIGO_BARRAS", CodigoBarrasValido(ean) ? core::Value(ean) : core::Value()},
                            {"NCHTABELA_PRECO_LOJA", tabelaPreco},
                            {"NQTD_ETIQUETA_IMPRESSA", 0},
                            {"TDESCRICAO_ETIQUETA", core::TrechoCaracteres(prod.xProd, 0, 40)},
                            {"LATIVO", 1},
                            {"LFORA_LINHA", 0},
                            {"NTIPO_PRODUTO", 0},
                            {"LCONTROLA_LOTE", 0},
                            {"LCONTROLA_NUMERO_SERIE", 0},
                            {"NCOMPRIMENTO", 0.0},
                            {"NALTURA", 0.0},
                            {"NLARGURA", 0.0},
                            {"NPESO", 0.0},
                            {"NDIAMETRO", 0.0},
                            {"NCHNCM", ncm != 0 ? core::Value(ncm) : core::Value()}});
  if (!produto.Gravar()) throw TExcecoesWebService("Ocorreu um erro ao gravar o produto no banco de dados.");
  return produto.UltimaChaveInserida();
}

int TabelaPrecoPadrao(core::RequestContext& ctx, int empresa) {
  core::TBD_ConfiguracoesVendas configuracao(ctx);
  configuracao.Carregar(empresa);
  return configuracao.TabelaPrecoPadrao();
}

// The CFOP's key, registered when missing; `entrada` asks for the entry
// form of an exit code.
int LocalizarCadastrarCFOP(core::RequestContext& ctx, std::string_view cfop, bool entrada) {
  std::string codigo = core::SomenteNumeros(cfop, false);
  if (entrada) codigo = CFOPEntrada(codigo);
  if (const int chave = Inteiro(ctx, "TBD_CFOP.SQLLocalizaCFOP", Parametro("CFOP", codigo))) return chave;
  const int chave = InserirRegistro<TBD_CFOP>(ctx, {{"TDESCRICAO", codigo}, {"TCFOP", codigo}});
  if (chave == 0) throw TExcecoesWebService("Ocorreu um erro ao cadastrar a CFOP %s.", codigo);
  return chave;
}

int LocalizarCadastrarNCM(core::RequestContext& ctx, const nfe::TProd& prod) {
  if (const int chave = Inteiro(ctx, "TBD_NCM.SQLNCMExiste", Parametro("NCM", prod.NCM))) return chave;
  return InserirRegistro<TBD_NCM>(ctx, {{"TDESCRICAO", prod.NCM}, {"TNCM", prod.NCM}, {"TEX_TIPI", prod.EXTIPI}});
}

// The ICMS rate of the product in the buyer's state, written once.
void GravarAliquotaEstadual(core::RequestContext& ctx, int produto, const std::string& uf, const nfe::TICMS& icms) {
  const int estado = Inteiro(ctx, "TBD_Estados.SQLLocalizarEstado", Parametro("SIGLA", uf));
  if (estado == 0) return;
  core::Parametros p = Parametro("UF", uf);
  p.ParamByName("PRODUTO").SetInteger(produto);
  if (Inteiro(ctx, "TBD_AliquotasEstaduaisProdutos.SQLAliquotaEstadualExiste", p) != 0) return;
  const int chave = InserirRegistro<TBD_AliquotasEstaduaisProdutos>(
      ctx,
      {{"NCHPRODUTO", produto},
       {"NCHESTADO", estado},
       {"NALIQUOTA_ICMS", icms.pICMS.ToDouble()},
       {"NMVA_ICMS", icms.pMVAST.ToDouble()},
       {"NDETERMINACAO_BASE_ICMS", static_cast<int>(static_cast<nfe::TnfeDeterminacaoBaseIcms>(icms.modBC))},
       {"NDETERMINACAO_BASE_ICMS_ST", static_cast<int>(static_cast<nfe::TnfeDeterminacaoBaseIcmsST>(icms.modBCST))}});
  if (chave == 0) throw TExcecoesWebService("Ocorreu um erro ao gravar a alíquota estadual do produto.");
}

// The product's purchase operation: the entry CFOP with the item's CSOSN,
// CST and origin, linked once.
void VincularOperacaoFiscal(core::RequestContext& ctx, int produto, const nfe::TProd& prod, const nfe::TICMS& icms,
                            bool regimeNormal) {
  const std::string cfopEntrada = CFOPEntrada(core::SomenteNumeros(prod.CFOP, false));
  const int csosn = static_cast<int>(icms.CSOSN);
  const int cst = static_cast<int>(icms.CST);
  const int origem = static_cast<int>(static_cast<nfe::TnfeOrigemMercadoria>(icms.orig));
  core::Parametros busca = Parametro("CFOP", cfopEntrada);
  busca.ParamByName("PRODUTO").SetInteger(produto);
  busca.ParamByName("CSOSN").SetInteger(csosn);
  busca.ParamByName("CST_ICMS").SetInteger(cst);
  busca.ParamByName("ORIGEM_MERCADORIA").SetInteger(origem);
  if (Inteiro(ctx, "TBD_VinculoProdutosOperacoesFiscais.SQLLocalizaOperacaoFiscalCompraProduto", busca) != 0) return;

  const int cfopEntradaChave = LocalizarCadastrarCFOP(ctx, prod.CFOP, true);
  // A company outside the normal regime sells what it bought under the
  // simplified regime's 5102 / CSOSN 102.
  const int cfopSaidaChave = LocalizarCadastrarCFOP(ctx, regimeNormal ? prod.CFOP : "5102", false);
  const int csosnSaida = regimeNormal ? csosn : static_cast<int>(nfe::csosn102);
  const int cstSaida = regimeNormal ? cst : static_cast<int>(nfe::cstVazio);
  core::Parametros op;
  op.ParamByName("CHAVE_CFOP_ENTRADA").SetInteger(cfopEntradaChave);
  op.ParamByName("CHAVE_CFOP_SAIDA").SetInteger(cfopSaidaChave);
  op.ParamByName("CST_ICMS_ENTRADA").SetInteger(cst);
  op.ParamByName("CST_ICMS_SAIDA").SetInteger(cstSaida);
  op.ParamByName("CSOSN_ENTRADA").SetInteger(csosn);
  op.ParamByName("CSOSN_SAIDA").SetInteger(csosnSaida);
  int operacao = Inteiro(ctx, "TBD_OperacoesFiscais.SQLLocalizaOperacaoFiscal", op);
  if (operacao == 0) {
    operacao = InserirRegistro<TBD_OperacoesFiscais>(ctx, {{"NCHCFOP_ENTRADA", cfopEntradaChave},
                                                           {"NCHCFOP_SAIDA", cfopSaidaChave},
                                                           {"NCST_ICMS_ENTRADA", cst},
                                                           {"NCST_ICMS_SAIDA", cstSaida},
                                                           {"NCSOSN_ENTRADA", csosn},
                                                           {"NCSOSN_SAIDA", csosnSaida},
                                                           {"NORIGEM_MERCADORIA", origem}});
    if (operacao == 0) throw TExcecoesWebService("Ocorreu um erro ao gravar a operação fiscal.");
  }
  // The operation found may carry another origin than the lookup asked
  // for; its link to the product may already stand.
  core::Parametros vinculo;
  vinculo.ParamByName("PRODUTO").SetInteger(produto);
  vinculo.ParamByName("OPERACAO").SetInteger(operacao);
  if (core::db::ExisteDecisivo(ctx.Conexao(),
                               "SELECT COUNT(*) FROM TVINCULO_PRODUTOS_OP_FISCAIS\r\n"
                               " WHERE NCHPRODUTO = :PRODUTO AND NCHOPERACAO_FISCAL = :OPERACAO",
                               &vinculo)) {
    return;
  }
  if (InserirRegistro<TBD_VinculoProdutosOperacoesFiscais>(
          ctx, {{"NCHOPERACAO_FISCAL", operacao}, {"NCHPRODUTO", produto}}) == 0) {
    throw TExcecoesWebService("Ocorreu um erro ao tentar gravar a operação fiscal do produto.");
  }
}

int LocalizarCadastrarUnidade(core::RequestContext& ctx, const std::string& unidade) {
  if (const int chave = Inteiro(ctx, "TBD_UnidadesMedida.SQLChaveUnidade", Parametro("UNIDADE", unidade))) {
    return chave;
  }
  const int chave = InserirRegistro<TBD_UnidadesMedida>(
      ctx, {{"TDESCRICAO", unidade}, {"TUNIDADE", unidade}, {"NQTD_CASAS_DECIMAIS", 2}});
  if (chave == 0) {
    throw TExcecoesWebService("Ocorreu um erro ao gravar a unidade de medida \"%s\" no banco de dados.", unidade);
  }
  return chave;
}

constexpr const char* kNotaJaCadastrada = "A nota fiscal do XML já foi cadastrada no sistema anteriormente.";

// The receipt header; a receipt of the same supplier's note saved meanwhile
// by another request breaks the unique index and is the same refusal.
int GravarRecebimento(core::RequestContext& ctx, const DocumentoImportado& documento, int fornecedor) {
  const nfe::TNFe& nfe = documento.NFe();
  people::TBD_CadastroEntidade pessoa(ctx);
  pessoa.Carregar(fornecedor);
  TBD_RecebimentoProdutos recebimento(ctx);
  recebimento.Carregar(0);
  recebimento.SetFornecedor(fornecedor);
  recebimento.SetDescricaoFornecedor(pessoa.Descricao());
  recebimento.SetDataHoraRecebimento(nfe.Ide.dEmi);
  PreencherCampos(recebimento, {{"NNUMERO_NOTA_FISCAL", nfe.Ide.nNF},
                                {"NMODELO_NOTA_FISCAL", nfe.Ide.modelo},
                                {"NSERIE_NOTA_FISCAL", nfe.Ide.serie},
                                {"MXML", documento.xml}});
  try {
    if (!recebimento.Gravar()) throw TExcecoesWebService("Ocorreu um erro ao gravar o recebimento.");
  } catch (const core::db::DatabaseError& e) {
    if (e.ViolacaoChaveUnica() || e.ConflitoBloqueio()) throw TExcecoesWebService(kNotaJaCadastrada);
    throw;
  }
  return recebimento.UltimaChaveInserida();
}

// Each item: its NCM, product, state rate, purchase operation and unit
// found or registered, then the receipt's line.
void GravarItens(core::RequestContext& ctx, int empresa, const nfe::TNFe& nfe, int recebimento, int fornecedor,
                 bool regimeNormal) {
  const int tabelaPreco = TabelaPrecoPadrao(ctx, empresa);
  core::TBD_ConfiguracoesEstoques estoques(ctx);
  estoques.Carregar(empresa);
  const int subestoque = estoques.SubestoquePadrao();
  for (const nfe::TDetCollectionItem& det : nfe.Det) {
    const nfe::TProd& prod = det.Prod;
    const nfe::TICMS& icms = det.Imposto.ICMS;
    const int ncm = LocalizarCadastrarNCM(ctx, prod);
    int produto = LocalizarProduto(ctx, prod, fornecedor);
    if (produto == 0) produto = CadastrarProduto(ctx, prod, tabelaPreco, ncm);
    GravarAliquotaEstadual(ctx, produto, nfe.Dest.EnderDest.UF, icms);
    VincularOperacaoFiscal(ctx, produto, prod, icms, regimeNormal);

    TBD_ItensRecebimentoProdutos item(ctx);
    item.Carregar(0);
    PreencherCampos(item, {{"NCHRECEBIMENTO_PRODUTOS", recebimento},
                           {"NCHPRODUTO", produto},
                           {"TCODIGO_PRODUTO", prod.cProd},
                           {"TDESCRICAO", prod.xProd},
                           {"NCHUNIDADE_MEDIDA", LocalizarCadastrarUnidade(ctx, prod.uCom)},
                           {"TUNIDADE_MEDIDA", prod.uCom},
                           {"NVALOR_UNITARIO", prod.vUnCom},
                           {"NQUANTIDADE", prod.qCom.ToDouble()},
                           {"NCHSUBESTOQUE", subestoque != 0 ? core::Value(subestoque) : core::Value()}});
    if (!item.Gravar())
      throw TExcecoesWebService("Ocorreu um erro ao gravar o item \"%s - %s\".", prod.cProd, prod.xProd);
  }
}

// What an import of the note may find missing and register, each a name
// to lock: the note, its supplier (and the products known by its codes),
// the supplier's city and state, and per item the product by its barcode
// or description, its NCM, unit and CFOPs.
std::vector<std::string> NomesTravados(const nfe::TNFe& nfe, const std::string& chave) {
  const nfe::TenderEmit& endereco = nfe.Emit.EnderEmit;
  std::vector<std::string> nomes{"NFE " + chave, "EMITENTE " + core::SomenteNumeros(nfe.Emit.CNPJCPF, false),
                                 "MUNICIPIO " + std::to_string(endereco.cMun) + " " + core::UpperAscii(endereco.xMun),
                                 "UF " + core::UpperAscii(endereco.UF), "CFOP 5102"};
  for (const nfe::TDetCollectionItem& det : nfe.Det) {
    const nfe::TProd& prod = det.Prod;
    const std::string ean = core::Trim(prod.cEAN);
    if (CodigoBarrasValido(ean)) {
      nomes.push_back("GTIN " + ean);
    } else if (core::Trim(prod.cProd).empty()) {
      nomes.push_back("DESCRICAO " + core::UpperAscii(prod.xProd));
    }
    nomes.push_back("NCM " + prod.NCM);
    nomes.push_back("UNIDADE " + core::UpperAscii(prod.uCom));
    const std::string cfop = core::SomenteNumeros(prod.CFOP, false);
    nomes.push_back("CFOP " + cfop);
    nomes.push_back("CFOP " + CFOPEntrada(cfop));
  }
  // A name longer than the lock's column is cut: two names alike in their
  // first characters then share one lock, which only serialises more.
  for (std::string& nome : nomes) nome = std::string(core::TrechoCaracteres(nome, 0, 200));
  return nomes;
}

}  // namespace

std::string CFOPEntrada(std::string_view cfop) {
  std::string codigo(cfop);
  if (codigo.empty()) return codigo;
  switch (codigo[0]) {
    case '5': codigo[0] = '1'; break;
    case '6': codigo[0] = '2'; break;
    case '7': codigo[0] = '3'; break;
    default: break;
  }
  return codigo;
}

int ImportarXMLNFe(core::RequestContext& ctx, int empresa, std::string_view xml) {
  DocumentoImportado documento = LerDocumento(xml);
  const nfe::TNFe& nfe = documento.NFe();
  const std::string cpfCnpj = nfe::FormatarCNPJouCPF(nfe.Emit.CNPJCPF);

  // Refusals that need no authority come first: the authority is asked
  // only about a note this company may import.
  people::TBD_Empresa dadosEmpresa(ctx);
  dadosEmpresa.Carregar(empresa);
  if (dadosEmpresa.Inserindo()) throw TExcecoesWebService("Não foi possível localizar a empresa %d.", empresa);
  const std::string cnpjEmpresa = core::SomenteNumeros(dadosEmpresa.CNPJ(), false);
  if (cnpjEmpresa.empty() || core::SomenteNumeros(nfe.Dest.CNPJCPF, false) != cnpjEmpresa) {
    throw TExcecoesWebService("A empresa destinatária da NFe não é a mesma empresa cadastrada no sistema.");
  }
  const bool regimeNormal = dadosEmpresa.Regime() == kRegimeNormal;
  core::Parametros repetida = Parametro("CNPJ", cpfCnpj);
  repetida.ParamByName("NUMERO_NF").SetInteger(nfe.Ide.nNF);
  repetida.ParamByName("MODELO").SetInteger(nfe.Ide.modelo);
  repetida.ParamByName("SERIE").SetInteger(nfe.Ide.serie);
  const auto exigirNaoImportada = [&] {
    if (Inteiro(ctx, "TBD_RecebimentoProdutos.SQLNotaFiscalJaCadastrada", repetida) > 0) {
      throw TExcecoesWebService(kNotaJaCadastrada);
    }
  };
  exigirNaoImportada();

  const ConfirmacaoSefaz confirmacao = ConfirmarComSefaz(ctx, empresa, documento.xml);
  documento.xml = confirmacao.xml;

  int recebimento = 0;
  EmTransacaoComTravas(ctx, [&] {
    TravarNomesImportacao(ctx, NomesTravados(nfe, documento.nota->NumID()));
    // Under the locks: an import of the same note that ran meanwhile is
    // seen now.
    exigirNaoImportada();
    const int fornecedor = LocalizarCadastrarFornecedor(ctx, nfe.Emit, cpfCnpj);
    recebimento = GravarRecebimento(ctx, documento, fornecedor);
    GravarConfirmacaoSefaz(ctx, recebimento, confirmacao);
    GravarItens(ctx, empresa, nfe, recebimento, fornecedor, regimeNormal);
  });
  return recebimento;
}

bool CadastrarProdutosXMLNFe(core::RequestContext& ctx, int empresa, std::string_view xml) {
  const DocumentoImportado documento = LerDocumento(xml);
  const nfe::TNFe& nfe = documento.NFe();
  if (nfe.Det.empty()) return false;
  EmTransacaoComTravas(ctx, [&] {
    TravarNomesImportacao(ctx, NomesTravados(nfe, documento.nota->NumID()));
    // Only a supplier already registered has codes of its own to match.
    const int fornecedor = Inteiro(ctx, "TBD_CadastroEntidade.SQLChaveByCpfCnpj",
                                   Parametro("CPF_CNPJ", nfe::FormatarCNPJouCPF(nfe.Emit.CNPJCPF)));
    const int tabelaPreco = TabelaPrecoPadrao(ctx, empresa);
    for (const nfe::TDetCollectionItem& det : nfe.Det) {
      if (LocalizarProduto(ctx, det.Prod, fornecedor) == 0) CadastrarProduto(ctx, det.Prod, tabelaPreco, 0);
    }
  });
  return true;
}

}  // namespace kvt::commerce
