#pragma once
// The fiscal tables that classify products and companies for the NF-e:
// NCM, CFOP and CNAE codes, the companies' activities, units of measure and
// their conversions, fiscal operations (entry and exit CFOP with their ICMS
// situations) and their products, and the products' ICMS rates by state.

#include <string>
#include <string_view>

#include "commerce/classe_comercio.h"

namespace kvt::core {
class RegistroTabelas;
}

namespace kvt::commerce {

// clang-format off
KVT_CLASSE_COMERCIO(TBD_NCM, "TNCM")
  std::string SQLPesquisa() override;
  std::string SQLListaNCM();
  std::string SQLNCMExiste();
};

KVT_CLASSE_COMERCIO(TBD_CFOP, "TCFOP")
  std::string SQLPesquisa() override;
  // ENTRADA = 1 lists every code, any other value the exit codes only.
  std::string SQLListaCFOP();
  // CFOP in digits only; codes are compared without their point.
  std::string SQLLocalizaCFOP();
};

KVT_CLASSE_COMERCIO(TBD_CNAES, "TCNAE")
  std::string SQLPesquisa() override;
  std::string SQLListaCNAE();
};

KVT_CLASSE_COMERCIO(TBD_VinculoEmpresaCNAES, "TVINCULO_EMPRESA_CNAES")
  std::string SQLListaCNAEsVinculadasEmpresa();
  std::string SQLListaCNAEsNaoVinculadasEmpresa();
};

KVT_CLASSE_COMERCIO(TBD_ConversaoUnidades, "TCONVERSOES_UNIDADES")
};

KVT_CLASSE_COMERCIO(TBD_OperacoesFiscais, "TOPERACOES_FISCAIS")
  std::string SQLListaOrigemMercadoria();
  std::string SQLListaCSTICMS();
  std::string SQLListaCSOSNICMS();
  std::string SQLLocalizaOperacaoFiscal();
  // The operations linked to PRODUTO (every one for 0), or with ADICIONAR
  // those not linked yet.
  std::string SQLPesquisa() override;
  std::string SQLOperacoesFiscaisProduto();
};

KVT_CLASSE_COMERCIO(TBD_VinculoProdutosOperacoesFiscais, "TVINCULO_PRODUTOS_OP_FISCAIS")
  // The product's links whose operation enters with that CFOP and origin,
  // matched by CSOSN when one is given (not 0), else by CST.
  std::string SQLLocalizaOperacaoFiscalCompraProduto();
};

KVT_CLASSE_COMERCIO(TBD_AliquotasEstaduaisProdutos, "TALIQUOTAS_ESTADUAIS_PRODUTOS")
  // The record text, limited to the product's rates when PRODUTO is given.
  std::string SQLCadastro() override;
  std::string SQLListaAliquotas();
  std::string SQLAliquotaEstadualExiste();
  std::string SQLListaDeterminacoesBaseICMS();
  std::string SQLListaDeterminacoesBaseICMSST();
};
// clang-format on

class TBD_UnidadesMedida : public core::TBaseTabelasBD {
 public:
  static constexpr const char* kNome = "TBD_UnidadesMedida";
  static constexpr const char* kTabela = "TUNIDADES_MEDIDA";

  enum class Coluna { Chave, Descricao, Unidade, QtdCasasDecimais };
  static constexpr core::DescricaoColuna kColunas[] = {
      core::ColunaChave(Coluna::Chave),
      {Coluna::Descricao, "TDESCRICAO", core::DataType::Text, 40},
      {Coluna::Unidade, "TUNIDADE", core::DataType::Text, 6},
      {Coluna::QtdCasasDecimais, "NQTD_CASAS_DECIMAIS", core::DataType::Integer},
  };
  static_assert(core::ColunasEmOrdem(kColunas, Coluna::QtdCasasDecimais));

  explicit TBD_UnidadesMedida(core::RequestContext& ctx) : TBaseTabelasBD(ctx, kNome, kTabela, kColunas) {}

  int Chave() const { return GetInt(Coluna::Chave); }
  void SetChave(int v) { SetKey(Coluna::Chave, v); }
  std::string Descricao() const { return GetStr(Coluna::Descricao); }
  void SetDescricao(std::string_view v) { SetStr(Coluna::Descricao, v); }
  std::string Unidade() const { return GetStr(Coluna::Unidade); }
  void SetUnidade(std::string_view v) { SetStr(Coluna::Unidade, v); }
  int QtdCasasDecimais() const { return GetInt(Coluna::QtdCasasDecimais); }
  void SetQtdCasasDecimais(int v) { SetInt(Coluna::QtdCasasDecimais, v); }

  std::string SQLPesquisa() override;
  std::string SQLListaUnidadesMedida();
  // A unit by its abbreviation or its description (several rows possible).
  std::string SQLChaveUnidade();
};

void RegistrarTabelasFiscais(core::RegistroTabelas& registro);

}  // namespace kvt::commerce
