#pragma once
// The file group of the NF-e settings: the folders documents are saved in
// (with sub-folders by CNPJ, model, date and a literal, in a configurable
// order), the schema folder, the operator's service-URL table, and what is
// saved. Every folder a getter gives ends with "/".

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/types/date_time.h"
#include "nfe/model/codes/eventos.h"
#include "nfe/model/ini/ini_memoria.h"

namespace kvt::nfe {

enum TTagOrdenacaoPath { opNenhum, opCNPJ, opModelo, opData, opLiteral };

struct TDownloadConfNFe {
  std::string PathDownload;
  bool SepararPorNome = false;
};

// What the folders depend on outside the group: the component's model
// name ("NFe", "NFCe"), the certificate's CNPJ (which may load it) and the
// clock that dates a folder when no date is given.
struct FontesArquivos {
  std::function<std::string()> nomeModelo;
  std::function<std::string()> cnpjCertificado;
  std::function<core::DateTime()> relogio;
};

class TArquivosConfNFe {
 public:
  // `pastaBase` stands for the program's folder: defaults are under it.
  TArquivosConfNFe(std::filesystem::path pastaBase, FontesArquivos fontes);

  // Empty: "Docs" under the base folder.
  std::string PathSalvar() const;
  void SetPathSalvar(const std::string& v) { pathSalvar_ = v; }
  // Empty: the official schemas shipped with the server.
  std::string PathSchemas() const;
  void SetPathSchemas(const std::string& v) { pathSchemas_ = v; }
  // Empty: "KVTNFeServicos.ini" under the base folder; used when it exists.
  std::string IniServicos() const;
  void SetIniServicos(const std::string& v) { iniServicos_ = v; }

  bool Salvar() const { return salvar_; }
  void SetSalvar(bool v) { salvar_ = v; }
  bool AdicionarLiteral() const { return adicionarLiteral_; }
  void SetAdicionarLiteral(bool v) { adicionarLiteral_ = v; }
  bool SepararPorCNPJ() const { return separarPorCNPJ_; }
  void SetSepararPorCNPJ(bool v) { separarPorCNPJ_ = v; }
  bool SepararPorModelo() const { return separarPorModelo_; }
  void SetSepararPorModelo(bool v) { separarPorModelo_ = v; }
  bool SepararPorAno() const { return separarPorAno_; }
  void SetSepararPorAno(bool v) { separarPorAno_ = v; }
  // Turning months off turns days off; turning days on turns months on.
  bool SepararPorMes() const { return separarPorMes_; }
  void SetSepararPorMes(bool v);
  bool SepararPorDia() const { return separarPorDia_; }
  void SetSepararPorDia(bool v);
  // Filled from the flags at the first GetPath when empty, then kept.
  std::vector<TTagOrdenacaoPath>& OrdenacaoPath() { return ordenacaoPath_; }

  bool EmissaoPathNFe() const { return emissaoPathNFe_; }
  void SetEmissaoPathNFe(bool v) { emissaoPathNFe_ = v; }
  bool SalvarEvento() const { return salvarEvento_; }
  void SetSalvarEvento(bool v) { salvarEvento_ = v; }
  bool SalvarApenasNFeProcessadas() const { return salvarApenasNFeProcessadas_; }
  void SetSalvarApenasNFeProcessadas(bool v) { salvarApenasNFeProcessadas_ = v; }
  bool NormatizarMunicipios() const { return normatizarMunicipios_; }
  void SetNormatizarMunicipios(bool v) { normatizarMunicipios_ = v; }
  const std::string& PathNFe() const { return pathNFe_; }
  void SetPathNFe(const std::string& v) { pathNFe_ = v; }
  const std::string& PathInu() const { return pathInu_; }
  void SetPathInu(const std::string& v) { pathInu_ = v; }
  const std::string& PathEvento() const { return pathEvento_; }
  void SetPathEvento(const std::string& v) { pathEvento_ = v; }
  const std::string& PathArquivoMunicipios() const { return pathArquivoMunicipios_; }
  void SetPathArquivoMunicipios(const std::string& v) { pathArquivoMunicipios_ = v; }
  TDownloadConfNFe& DownloadNFe() { return downloadNFe_; }

  // The folder for a document: `APath` (or PathSalvar) and the sub-folders
  // of the order; created when missing. A zero date is today; an empty CNPJ
  // the certificate's; an empty model text the component's.
  std::string GetPath(const std::string& APath, const std::string& ALiteral, const std::string& CNPJ,
                      core::DateTime Data, const std::string& ModeloDescr);
  // Modelo 0: the configured model; 55 "NFe"; 65 "NFCe".
  std::string GetPathNFe(core::DateTime Data = {}, const std::string& CNPJ = {}, int Modelo = 0);
  std::string GetPathInu(const std::string& CNPJ = {});
  std::string GetPathEvento(TnfeTpEvento tipoEvento, const std::string& CNPJ = {}, core::DateTime Data = {});
  std::string GetPathDownload(const std::string& xNome = {}, const std::string& CNPJ = {}, core::DateTime Data = {});

  void GravarIni(TIniMemoria& ini, std::string_view sessao) const;
  void LerIni(const TIniMemoria& ini, std::string_view sessao);

 private:
  void AdicionarData(std::string& dir, core::DateTime data) const;

  std::filesystem::path pastaBase_;
  FontesArquivos fontes_;
  std::string pathSalvar_;
  std::string pathSchemas_;
  std::string iniServicos_;
  bool salvar_ = true;
  bool adicionarLiteral_ = false;
  bool separarPorCNPJ_ = false;
  bool separarPorModelo_ = false;
  bool separarPorAno_ = false;
  bool separarPorMes_ = false;
  bool separarPorDia_ = false;
  std::vector<TTagOrdenacaoPath> ordenacaoPath_;
  bool emissaoPathNFe_ = false;
  bool salvarEvento_ = false;
  bool salvarApenasNFeProcessadas_ = false;
  bool normatizarMunicipios_ = false;
  std::string pathNFe_;
  std::string pathInu_;
  std::string pathEvento_;
  std::string pathArquivoMunicipios_;
  TDownloadConfNFe downloadNFe_;
};

}  // namespace kvt::nfe
