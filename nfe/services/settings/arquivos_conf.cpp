/*
 * Works out the folders where documents and events are stored, and moves the settings behind them
 * to and from an INI. The GetPath variants choose a configured folder and a literal, then hand
 * over to GetPath, which resolves the folder against pastaBase_, appends subfolders in the order
 * of ordenacaoPath_ and creates the result on disk. A missing CNPJ, model name or date is taken
 * from the callbacks in fontes_ when these are set. GravarIni and LerIni share their keys, so a
 * key changed in one must change in the other.
 */
#include "nfe/services/settings/arquivos_conf.h"

#include <cctype>
#include <cstdio>

#include "core/text/ascii.h"

namespace kvt::nfe {
namespace {

constexpr std::string_view kServicosPadrao = "KVTNFeServicos.ini";

std::string ComBarra(std::string pasta) {
  if (pasta.empty() || pasta.back() != '/') pasta += '/';
  return pasta;
}

// "\" of settings written on the old platform becomes "/"; a relative
// folder is under the base folder.
std::string Pasta(const std::filesystem::path& base, std::string_view valor, std::string_view padrao) {
  std::string texto = core::Trim(valor);
  // Must precede the is_absolute test below, since a POSIX path is absolute only when it starts
  // with "/".
  for (char& c : texto) {
    if (c == '\\') c = '/';
  }
  if (texto.empty()) texto = std::string(padrao);
  const std::filesystem::path caminho(texto);
  // With base "/app", the value "Docs/2" gives "/app/Docs/2/", while "/srv/nfe" ignores the base
  // and gives "/srv/nfe/".
  return ComBarra((caminho.is_absolute() ? caminho : base / caminho).string());
}

void AdicionarPasta(std::string& dir, std::string_view nome) { dir = ComBarra(dir) + std::string(nome); }

std::string Digitos(std::string_view texto) {
  std::string digitos;
  for (const char c : texto) {
    // Dropping "/" along with "." and "-" keeps a formatted CNPJ from splitting into two folders.
    if (c >= '0' && c <= '9') digitos += c;
  }
  return digitos;
}

std::string DoisDigitos(int valor) {
  char texto[8];
  std::snprintf(texto, sizeof texto, "%02d", valor);
  return texto;
}

}  // namespace

TArquivosConfNFe::TArquivosConfNFe(std::filesystem::path pastaBase, FontesArquivos fontes)
    : pastaBase_(std::move(pastaBase)), fontes_(std::move(fontes)) {}

std::string TArquivosConfNFe::PathSalvar() const { return Pasta(pastaBase_, pathSalvar_, "Docs"); }

std::string TArquivosConfNFe::PathSchemas() const { return Pasta(pastaBase_, pathSchemas_, KVT_PASTA_ESQUEMAS_NFE); }

std::string TArquivosConfNFe::IniServicos() const {
  const std::string arquivo = Pasta(pastaBase_, iniServicos_, kServicosPadrao);
  // Pasta ends its result with "/", which has to go because this names a file.
  return arquivo.substr(0, arquivo.size() - 1);
}

void TArquivosConfNFe::SetSepararPorMes(bool v) {
  separarPorMes_ = v;
  // Day folders exist only inside month folders: turning the month off turns the day off, and
  // SetSepararPorDia turns the month on.
  if (!v) separarPorDia_ = false;
}

void TArquivosConfNFe::SetSepararPorDia(bool v) {
  separarPorDia_ = v;
  if (v) separarPorMes_ = true;
}

void TArquivosConfNFe::AdicionarData(std::string& dir, core::DateTime data) const {
  // Serial 0 counts as no date given; without a clock callback it is used as it stands.
  if (data.Serial() == 0 && fontes_.relogio) data = fontes_.relogio();
  const core::DateParts partes = data.Date();
  const std::string ano = std::to_string(partes.year);
  if (separarPorAno_) AdicionarPasta(dir, ano);
  if (!separarPorMes_) return;
  // For 7 March 2024 with all three levels on, the folders are "2024/03/07"; without the year
  // level the month carries the year, as in "202403/07".
  AdicionarPasta(dir, separarPorAno_ ? DoisDigitos(partes.month) : ano + DoisDigitos(partes.month));
  if (separarPorDia_) AdicionarPasta(dir, DoisDigitos(partes.day));
}

std::string TArquivosConfNFe::GetPath(const std::string& APath, const std::string& ALiteral, const std::string& CNPJ,
                                      core::DateTime Data, const std::string& ModeloDescr) {
  std::string dir = APath.empty() ? PathSalvar() : Pasta(pastaBase_, APath, "");
  // With no order present, one is derived from the flags in the sequence CNPJ, model, date,
  // literal, and kept in the member. With all those flags off it stays empty and no subfolder is
  // appended.
  if (ordenacaoPath_.empty()) {
    if (separarPorCNPJ_) ordenacaoPath_.push_back(opCNPJ);
    if (separarPorModelo_) ordenacaoPath_.push_back(opModelo);
    if (separarPorAno_ || separarPorMes_ || separarPorDia_) ordenacaoPath_.push_back(opData);
    if (adicionarLiteral_) ordenacaoPath_.push_back(opLiteral);
  }
  for (const TTagOrdenacaoPath item : ordenacaoPath_) {
    switch (item) {
      case opCNPJ: {
        std::string cnpj = Digitos(CNPJ);
        if (cnpj.empty() && fontes_.cnpjCertificado) cnpj = Digitos(fontes_.cnpjCertificado());
        if (!cnpj.empty()) AdicionarPasta(dir, cnpj);
        break;
      }
      case opModelo:
        // A given name wins over the callback. With neither, the empty name adds no folder, only a
        // slash.
        AdicionarPasta(dir, !ModeloDescr.empty() || !fontes_.nomeModelo ? ModeloDescr : fontes_.nomeModelo());
        break;
      case opData:
        AdicionarData(dir, Data);
        break;
      case opLiteral:
        // Avoids a doubled folder: GetPathNFe passes "NFe" both as model and as literal, so a
        // model level directly followed by the literal gives a single "NFe". With a date level
        // between them both appear.
        if (!ALiteral.empty() && !dir.ends_with(ALiteral)) AdicionarPasta(dir, ALiteral);
        break;
      case opNenhum:
        break;
    }
  }
  // Asking for a path therefore writes to disk, and this overload throws when the folder cannot be
  // created.
  std::filesystem::create_directories(dir);
  return ComBarra(dir);
}

std::string TArquivosConfNFe::GetPathNFe(core::DateTime Data, const std::string& CNPJ, int Modelo) {
  // Stays empty for a number other than 0, 55 and 65: GetPath then skips the literal and asks the
  // callback for the model folder.
  std::string modelo;
  if (Modelo == 0) {
    modelo = fontes_.nomeModelo ? fontes_.nomeModelo() : "NFe";
  } else if (Modelo == 55) {
    modelo = "NFe";
  } else if (Modelo == 65) {
    modelo = "NFCe";
  }
  return GetPath(pathNFe_, modelo, CNPJ, Data, modelo);
}

std::string TArquivosConfNFe::GetPathInu(const std::string& CNPJ) { return GetPath(pathInu_, "Inu", CNPJ, {}, {}); }

std::string TArquivosConfNFe::GetPathEvento(TnfeTpEvento tipoEvento, const std::string& CNPJ, core::DateTime Data) {
  std::string dir = GetPath(pathEvento_, "Evento", CNPJ, Data, {});
  if (adicionarLiteral_) {
    // GetPath returned a trailing slash, so the name can be joined directly. This level lies below
    // what GetPath created and needs its own create_directories.
    dir += TpEventoToNome(tipoEvento);
    std::filesystem::create_directories(dir);
    dir = ComBarra(dir);
  }
  return dir;
}

std::string TArquivosConfNFe::GetPathDownload(const std::string& xNome, const std::string& CNPJ, core::DateTime Data) {
  // The default is stored in the settings, so a later GravarIni writes the resolved folder as
  // Download.PathDownload.
  if (downloadNFe_.PathDownload.empty()) downloadNFe_.PathDownload = PathSalvar();
  std::string base = downloadNFe_.PathDownload;
  if (downloadNFe_.SepararPorNome && !xNome.empty()) {
    // Only ASCII letters and digits: the name comes from a document.
    std::string nome;
    for (const char c : xNome) {
      // The cast is needed because isalnum is undefined for negative values other than EOF, and
      // the 0x80 limit holds under any locale. In UTF-8, "Ação & Cia" becomes "AoCia".
      if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) nome += c;
    }
    base = ComBarra(base) + nome;
  }
  return GetPath(base, "Down", CNPJ, Data, {});
}

void TArquivosConfNFe::GravarIni(TIniMemoria& ini, std::string_view sessao) const {
  // These three go out resolved against the base folder, defaults included; the other paths go out
  // as stored.
  ini.Escrever(sessao, "PathSalvar", PathSalvar());
  ini.Escrever(sessao, "PathSchemas", PathSchemas());
  ini.Escrever(sessao, "IniServicos", IniServicos());
  ini.EscreverBool(sessao, "SalvarArq", salvar_);
  ini.EscreverBool(sessao, "AdicionarLiteral", adicionarLiteral_);
  ini.EscreverBool(sessao, "SepararPorCNPJ", separarPorCNPJ_);
  ini.EscreverBool(sessao, "SepararPorModelo", separarPorModelo_);
  ini.EscreverBool(sessao, "SepararPorAno", separarPorAno_);
  ini.EscreverBool(sessao, "SepararPorMes", separarPorMes_);
  ini.EscreverBool(sessao, "SepararPorDia", separarPorDia_);
  ini.EscreverBool(sessao, "SalvarEvento", salvarEvento_);
  ini.EscreverBool(sessao, "SalvarApenasNFeProcessadas", salvarApenasNFeProcessadas_);
  ini.EscreverBool(sessao, "EmissaoPathNFe", emissaoPathNFe_);
  ini.EscreverBool(sessao, "NormatizarMunicipios", normatizarMunicipios_);
  ini.Escrever(sessao, "PathNFe", pathNFe_);
  ini.Escrever(sessao, "PathInu", pathInu_);
  ini.Escrever(sessao, "PathEvento", pathEvento_);
  ini.Escrever(sessao, "PathArquivoMunicipios", pathArquivoMunicipios_);
  ini.Escrever(sessao, "Download.PathDownload", downloadNFe_.PathDownload);
  ini.EscreverBool(sessao, "Download.SepararPorNome", downloadNFe_.SepararPorNome);
}

void TArquivosConfNFe::LerIni(const TIniMemoria& ini, std::string_view sessao) {
  // Here and below the current value serves as the default, so a key missing from the INI hands
  // the setter what is already there.
  SetPathSalvar(ini.Ler(sessao, "PathSalvar", pathSalvar_));
  SetPathSchemas(ini.Ler(sessao, "PathSchemas", pathSchemas_));
  SetIniServicos(ini.Ler(sessao, "IniServicos", iniServicos_));
  SetSalvar(ini.LerBool(sessao, "SalvarArq", salvar_));
  SetAdicionarLiteral(ini.LerBool(sessao, "AdicionarLiteral", adicionarLiteral_));
  SetSepararPorCNPJ(ini.LerBool(sessao, "SepararPorCNPJ", separarPorCNPJ_));
  SetSepararPorModelo(ini.LerBool(sessao, "SepararPorModelo", separarPorModelo_));
  SetSepararPorAno(ini.LerBool(sessao, "SepararPorAno", separarPorAno_));
  // Month before day matters, as the setters affect each other: with the month off and the day on
  // in the INI both end up on, while the reverse order would leave both off.
  SetSepararPorMes(ini.LerBool(sessao, "SepararPorMes", separarPorMes_));
  SetSepararPorDia(ini.LerBool(sessao, "SepararPorDia", separarPorDia_));
  SetSalvarEvento(ini.LerBool(sessao, "SalvarEvento", salvarEvento_));
  SetSalvarApenasNFeProcessadas(ini.LerBool(sessao, "SalvarApenasNFeProcessadas", salvarApenasNFeProcessadas_));
  SetEmissaoPathNFe(ini.LerBool(sessao, "EmissaoPathNFe", emissaoPathNFe_));
  SetNormatizarMunicipios(ini.LerBool(sessao, "NormatizarMunicipios", normatizarMunicipios_));
  SetPathNFe(ini.Ler(sessao, "PathNFe", pathNFe_));
  SetPathInu(ini.Ler(sessao, "PathInu", pathInu_));
  SetPathEvento(ini.Ler(sessao, "PathEvento", pathEvento_));
  SetPathArquivoMunicipios(ini.Ler(sessao, "PathArquivoMunicipios", pathArquivoMunicipios_));
  downloadNFe_.PathDownload = ini.Ler(sessao, "Download.PathDownload", downloadNFe_.PathDownload);
  downloadNFe_.SepararPorNome = ini.LerBool(sessao, "Download.SepararPorNome", downloadNFe_.SepararPorNome);
}

}  // namespace kvt::nfe
