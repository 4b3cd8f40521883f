#pragma once
// The taxpayer registry of a state (ConsCad): by state registration, CNPJ
// or CPF, one of them at a time. Mato Grosso's service of layout 4.00
// wants its body element named after the operation with the message
// element inside it; every other state takes the message element alone.

#include <memory>
#include <string>

#include "nfe/services/calls/servico_avulso.h"
#include "nfe/services/messages/cadastro.h"

namespace kvt::nfe {

class TNFeConsultaCadastro : public TNFeServicoAvulso {
 public:
  explicit TNFeConsultaCadastro(TKVTDFe& AOwner);

  void Clear() override;

  // Empty: the configured state.
  const std::string& UF() const { return FUF; }
  void SetUF(const std::string& valor) { FUF = valor; }
  // Setting one of them to a non-empty value empties the other two.
  const std::string& IE() const { return FIE; }
  void SetIE(const std::string& valor);
  const std::string& CNPJ() const { return FCNPJ; }
  void SetCNPJ(const std::string& valor);
  const std::string& CPF() const { return FCPF; }
  void SetCPF(const std::string& valor);

  const std::string& versao() const { return Fversao; }
  const std::string& verAplic() const { return FverAplic; }
  int cStat() const { return FcStat; }
  const std::string& xMotivo() const { return FxMotivo; }
  int cUF() const { return FcUF; }
  core::DateTime DhCons() const { return FDhCons; }
  const TRetConsCad& RetConsCad() const { return *FRetConsCad; }

 protected:
  std::string NomeClasse() const override { return "TNFeConsultaCadastro"; }
  void PrepararServico() override;
  void EncerrarServico() override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MontarMsgLog() override;
  std::string MontarCUFSoap() override;

 private:
  bool EmbrulhoMT() const;

  std::string FOldBodyElement;
  std::string FUF;
  std::string FIE;
  std::string FCNPJ;
  std::string FCPF;
  std::string Fversao;
  std::string FverAplic;
  int FcStat = 0;
  std::string FxMotivo;
  int FcUF = 0;
  core::DateTime FDhCons;
  std::unique_ptr<TRetConsCad> FRetConsCad = std::make_unique<TRetConsCad>();
};

}  // namespace kvt::nfe
