#include "server/settings/configuracoes.h"

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "core/security/segredos_selados.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "server/settings/leitura_ini.h"

namespace kvt::server {
namespace {

namespace pt = boost::property_tree;

constexpr const char* kServidor = "SERVIDOR";
constexpr const char* kRegional = "REGIONAL";

std::optional<std::string> Valor(const pt::ptree& tree, const char* section, const char* key) {
  const auto sec = tree.get_child_optional(section);
  if (!sec) return std::nullopt;
  const auto value = sec->get_optional<std::string>(pt::ptree::path_type(key, '\0'));
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::string Texto(const pt::ptree& tree, const char* section, const char* key, const std::string& padrao) {
  return Valor(tree, section, key).value_or(padrao);
}

int Inteiro(const pt::ptree& tree, const char* section, const char* key, int padrao) {
  return InteiroOuPadrao(Texto(tree, section, key, std::to_string(padrao)), padrao);
}

// A value the start checks examine: missing takes its default, but a text
// that is not a number reads as `invalido`, which those checks refuse with
// their message, rather than starting on a default the operator never chose.
int InteiroVerificado(const pt::ptree& tree, const char* key, int padrao, int invalido) {
  const std::optional<std::string> texto = Valor(tree, kServidor, key);
  return texto ? InteiroOuPadrao(*texto, invalido) : padrao;
}

// A limit of the listener: zero or less would shut every client out, so it
// reads as the default.
int Positivo(const pt::ptree& tree, const char* key, int padrao) {
  const int valor = Inteiro(tree, kServidor, key, padrao);
  return valor > 0 ? valor : padrao;
}

// A value that must be a whole number above `minimo` when the operator sets
// it: any other would either shut every request out, never end, or be a
// guess. Missing, it takes `padrao`.
int AcimaDeObrigatorio(const pt::ptree& tree, const char* key, int minimo, const char* minimoPorExtenso, int padrao) {
  const std::optional<std::string> texto = Valor(tree, kServidor, key);
  if (!texto) return padrao;
  const int valor = InteiroOuPadrao(*texto, minimo);
  if (valor <= minimo) {
    throw std::runtime_error(
        core::Format("A chave %s deve ser um número inteiro maior que %s.", key, minimoPorExtenso));
  }
  return valor;
}

bool Flag(const pt::ptree& tree, const char* key, const char* padrao) {
  return core::Trim(Texto(tree, kServidor, key, padrao)) == "1";
}

char Separador(const pt::ptree& tree, const char* key, char padrao) {
  const std::string text = Texto(tree, kRegional, key, std::string(1, padrao));
  return text.size() == 1 ? text[0] : padrao;
}

pt::ptree Ler(const std::filesystem::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) throw std::runtime_error(core::Format("Não foi possível ler o arquivo de configuração %s.", arquivo.string()));
  std::ostringstream texto;
  texto << in.rdbuf();
  std::string_view conteudo = texto.view();
  // A byte-order mark left by Windows editors is not part of the first key.
  if (conteudo.starts_with("\xEF\xBB\xBF")) conteudo.remove_prefix(3);
  return LerTextoIni(conteudo, arquivo.string());
}

void Escrever(const std::filesystem::path& arquivo, const pt::ptree& tree) {
  std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error(core::Format("Não foi possível gravar o arquivo de configuração %s.", arquivo.string()));
  pt::write_ini(out, tree);
  if (!out) throw std::runtime_error(core::Format("Não foi possível gravar o arquivo de configuração %s.", arquivo.string()));
}

void CriarArquivoPadrao(const std::filesystem::path& arquivo) {
  if (arquivo.has_parent_path()) std::filesystem::create_directories(arquivo.parent_path());
  pt::ptree tree;
  pt::ptree& s = tree.put_child(kServidor, {});
  // The order operators know from the original file.
  s.push_back({"BaseTeste", pt::ptree("1")});
  s.push_back({"EmailDestinatarioTeste", pt::ptree("")});
  s.push_back({"BackupAutomatico", pt::ptree("0")});
  s.push_back({"PortaTCP", pt::ptree("211")});
  s.push_back({"PortaHTTP", pt::ptree("8080")});
  s.push_back({"CaminhoBancoDados", pt::ptree("")});
  s.push_back({"IndiceBancoDados", pt::ptree("2")});
  s.push_back({"CertificadoServidor", pt::ptree("0")});
  Escrever(arquivo, tree);
}

void LerLimitesLogin(const pt::ptree& tree, TINIWS& ini) {
  ini.LoginFalhasLivresUsuario = Inteiro(tree, kServidor, "LoginFalhasLivresUsuario", ini.LoginFalhasLivresUsuario);
  ini.LoginFalhasBloqueioUsuario =
      Inteiro(tree, kServidor, "LoginFalhasBloqueioUsuario", ini.LoginFalhasBloqueioUsuario);
  ini.LoginFalhasLivresIP = Inteiro(tree, kServidor, "LoginFalhasLivresIP", ini.LoginFalhasLivresIP);
  ini.LoginFalhasBloqueioIP = Inteiro(tree, kServidor, "LoginFalhasBloqueioIP", ini.LoginFalhasBloqueioIP);
  ini.LoginAtrasoInicialMs = Inteiro(tree, kServidor, "LoginAtrasoInicialMs", ini.LoginAtrasoInicialMs);
  ini.LoginAtrasoMaximoMs = Inteiro(tree, kServidor, "LoginAtrasoMaximoMs", ini.LoginAtrasoMaximoMs);
  ini.LoginAtrasoMaximoUsuarioMs =
      Inteiro(tree, kServidor, "LoginAtrasoMaximoUsuarioMs", ini.LoginAtrasoMaximoUsuarioMs);
  ini.LoginJanelaBloqueioSegundos =
      Inteiro(tree, kServidor, "LoginJanelaBloqueioSegundos", ini.LoginJanelaBloqueioSegundos);
  ini.LoginVerificacoesSimultaneas =
      Inteiro(tree, kServidor, "LoginVerificacoesSimultaneas", ini.LoginVerificacoesSimultaneas);
  ini.LoginVerificacoesEmEspera = Inteiro(tree, kServidor, "LoginVerificacoesEmEspera", ini.LoginVerificacoesEmEspera);
}

std::filesystem::path NaPastaBase(const TINIWS& ini, const std::string& caminho) {
  const std::filesystem::path p(caminho);
  return p.is_absolute() ? p : ini.PastaBase / p;
}

std::string AbrirSenhaSelada(const TINIWS& ini, std::string_view chave, const std::string& selada) {
  const std::optional<core::ChaveSegredos> segredos = core::LerArquivoChaveSegredos(ini.ArquivoChaveSegredos.string());
  if (!segredos) {
    throw std::runtime_error(core::Format(
        "A configuração %s está selada, mas o arquivo de chave de segredos %s (ArquivoChaveSegredos) não existe.",
        chave, ini.ArquivoChaveSegredos.string()));
  }
  try {
    return core::AbrirSegredo(selada, *segredos);
  } catch (const std::exception& e) {
    throw std::runtime_error(core::Format("A configuração %s: %s", chave, e.what()));
  }
}

// A whole number of the NF-e section within [minimo, 600000]; missing: its
// default; anything else stops the start with its message.
int InteiroNFe(const pt::ptree& tree, const char* key, int padrao, int minimo) {
  constexpr int kMaximo = 600000;  // ten minutes: more would hold a send's claim for ever
  const std::optional<std::string> texto = Valor(tree, "NFE", key);
  if (!texto) return padrao;
  const int valor = InteiroOuPadrao(*texto, minimo - 1);
  if (valor < minimo || valor > kMaximo) {
    throw std::runtime_error(
        core::Format("A configuração %s da seção NFE deve ser um número inteiro de %d a %d.", key, minimo, kMaximo));
  }
  return valor;
}

// The NF-e web services' section. A proxy password is a secret: the file
// holds it sealed (kvtserver --selar-texto), never in clear.
void LerSecaoNFe(const pt::ptree& tree, TINIWS& ini) {
  constexpr const char* kNFe = "NFE";
  ConfiguracaoNFeIni& nfe = ini.NFe;
  const std::string schemas = Texto(tree, kNFe, "PastaSchemas", "");
  if (!schemas.empty()) nfe.PastaSchemas = NaPastaBase(ini, schemas);
  nfe.ModuloPKCS11 = Texto(tree, kNFe, "ModuloPKCS11", "");
  nfe.ArquivoCANFe = NaPastaBase(ini, Texto(tree, kNFe, "ArquivoCANFe", "icp-brasil.pem"));
  nfe.ArquivoServicosNFe = NaPastaBase(ini, Texto(tree, kNFe, "ArquivoServicosNFe", "KVTNFeServicos.ini"));
  nfe.PastaDocumentosNFe = NaPastaBase(ini, Texto(tree, kNFe, "PastaDocumentosNFe", "Docs"));
  nfe.ProxyNFe = Texto(tree, kNFe, "ProxyNFe", "");
  nfe.ProxyUsuarioNFe = Texto(tree, kNFe, "ProxyUsuarioNFe", "");
  const std::string senha = Texto(tree, kNFe, "ProxySenhaNFe", "");
  if (!senha.empty()) {
    if (!core::ESegredoSelado(senha)) {
      throw std::runtime_error(
          "A configuração ProxySenhaNFe deve estar selada: grave o valor impresso por kvtserver --selar-texto.");
    }
    nfe.ProxySenhaNFe = AbrirSenhaSelada(ini, "ProxySenhaNFe", senha);
  }
  nfe.AguardarConsultaRet = InteiroNFe(tree, "AguardarConsultaRet", nfe.AguardarConsultaRet, 0);
  nfe.AjustaAguardaConsultaRet =
      core::Trim(Texto(tree, kNFe, "AjustaAguardaConsultaRet", nfe.AjustaAguardaConsultaRet ? "1" : "0")) == "1";
  nfe.IntervaloTentativas = InteiroNFe(tree, "IntervaloTentativas", nfe.IntervaloTentativas, 1000);
  nfe.Tentativas = InteiroNFe(tree, "Tentativas", nfe.Tentativas, 1);
  nfe.Timeout = InteiroNFe(tree, "Timeout", nfe.Timeout, 1000);
}

}  // namespace

int InteiroOuPadrao(const std::string& texto, int padrao) {
  const std::string_view t = core::TrimView(texto);
  int value = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) return padrao;
  return value;
}

std::filesystem::path ArquivoConfiguracaoPadrao(const std::filesystem::path& executavel) {
  std::filesystem::path p = executavel;
  p.replace_extension(".ini");
  return p;
}

TINIWS LerConfiguracoes(const std::filesystem::path& arquivo) {
  const bool novo = !std::filesystem::exists(arquivo);
  if (novo) CriarArquivoPadrao(arquivo);
  const pt::ptree tree = Ler(arquivo);

  TINIWS ini;
  ini.ArquivoConfiguracao = std::filesystem::absolute(arquivo);
  ini.PastaBase = ini.ArquivoConfiguracao.parent_path();
  ini.BaseTeste = Flag(tree, "BaseTeste", "1");
  ini.EmailDestinatarioTeste = Texto(tree, kServidor, "EmailDestinatarioTeste", "");
  ini.FusoHorario = core::Trim(Texto(tree, kServidor, "FusoHorario", ini.FusoHorario));
  ini.BackupAutomatico = Flag(tree, "BackupAutomatico", "1");
  ini.PortaTCP = InteiroVerificado(tree, "PortaTCP", 211, 0);
  ini.PortaHTTP = InteiroVerificado(tree, "PortaHTTP", 8080, 0);
  ini.CaminhoBancoDados = Texto(tree, kServidor, "CaminhoBancoDados", "");
  ini.IndiceBancoDados = InteiroVerificado(tree, "IndiceBancoDados", 2, -1);
  ini.CertificadoServidor = Flag(tree, "CertificadoServidor", "0");
  ini.PoolMapa = Inteiro(tree, kServidor, "PoolMapa", 0);
  ini.URLRotas = Texto(tree, kServidor, "URLRotas", "");
  ini.URLGeocodificador = Texto(tree, kServidor, "URLGeocodificador", "");
  ini.ChaveMapa = Texto(tree, kServidor, "ChaveMapa", "");
  ini.TempoEsperaMapa = Positivo(tree, "TempoEsperaMapa", ini.TempoEsperaMapa);
  ini.TempoLimiteMapa = Positivo(tree, "TempoLimiteMapa", ini.TempoLimiteMapa);

  ini.EnderecoEscuta = Texto(tree, kServidor, "EnderecoEscuta", ini.EnderecoEscuta);
  ini.UsuarioMestre = Texto(tree, kServidor, "UsuarioMestre", ini.UsuarioMestre);
  ini.SenhaInicialMestre = Texto(tree, kServidor, "SenhaInicialMestre", "");
  ini.UsuarioBanco = Texto(tree, kServidor, "UsuarioBanco", ini.UsuarioBanco);
  ini.SenhaBanco = Texto(tree, kServidor, "SenhaBanco", ini.SenhaBanco);
  ini.CertificadoHTTPS = Texto(tree, kServidor, "CertificadoHTTPS", "");
  ini.ChaveHTTPS = Texto(tree, kServidor, "ChaveHTTPS", "");
  ini.PortaConsole = Inteiro(tree, kServidor, "PortaConsole", ini.PortaConsole);
  ini.EsperaTravaSegundos = Positivo(tree, "EsperaTravaSegundos", ini.EsperaTravaSegundos);
  ini.TempoLimiteConsulta = Positivo(tree, "TempoLimiteConsulta", ini.TempoLimiteConsulta);
  ini.PrazoParada = AcimaDeObrigatorio(tree, "PrazoParada", 0, "zero", ini.PrazoParada);
  ini.PrazoCabecalhoSegundos = Positivo(tree, "PrazoCabecalhoSegundos", ini.PrazoCabecalhoSegundos);
  ini.ConexoesPorEndereco = Positivo(tree, "ConexoesPorEndereco", ini.ConexoesPorEndereco);
  // One place is always kept for the master: a single one would leave none
  // for anybody else.
  ini.ChamadasBancoSimultaneas = AcimaDeObrigatorio(tree, "ChamadasBancoSimultaneas", 1, "um", 0);
  ini.ConexoesBanco = InteiroVerificado(tree, "ConexoesBanco", 0, -1);
  ini.AlfabetoSenha = Texto(tree, kServidor, "AlfabetoSenha", ini.AlfabetoSenha);
  if (ini.AlfabetoSenha.empty()) throw std::runtime_error("A chave AlfabetoSenha não pode ser vazia.");
  LerLimitesLogin(tree, ini);
  ini.ArquivoChaveSegredos = NaPastaBase(ini, Texto(tree, kServidor, "ArquivoChaveSegredos", "kvtserver.chave"));
  ini.PastaAnexos = NaPastaBase(ini, Texto(tree, kServidor, "PastaAnexos", "Attachments"));
  ini.PastaXMLs = NaPastaBase(ini, Texto(tree, kServidor, "PastaXMLs", "XLMs"));
  ini.ContaEmailNFe = Inteiro(tree, kServidor, "ContaEmailNFe", ini.ContaEmailNFe);
  ini.ArquivoCA = Texto(tree, kServidor, "ArquivoCA", "");
  if (!ini.ArquivoCA.empty()) ini.ArquivoCA = NaPastaBase(ini, ini.ArquivoCA).string();
  ini.URLConsultaCEP = Texto(tree, kServidor, "URLConsultaCEP", ini.URLConsultaCEP);
  // A sealed password in the file opens with the secrets key.
  if (core::ESegredoSelado(ini.SenhaBanco)) ini.SenhaBanco = AbrirSenhaSelada(ini, "SenhaBanco", ini.SenhaBanco);
  if (core::ESegredoSelado(ini.ChaveMapa)) ini.ChaveMapa = AbrirSenhaSelada(ini, "ChaveMapa", ini.ChaveMapa);

  LerSecaoNFe(tree, ini);

  ini.Regional.decimalSeparator = Separador(tree, "SeparadorDecimal", ini.Regional.decimalSeparator);
  ini.Regional.thousandSeparator = Separador(tree, "SeparadorMilhar", ini.Regional.thousandSeparator);
  ini.Regional.dateFormat = Texto(tree, kRegional, "FormatoData", ini.Regional.dateFormat);
  ini.Regional.timeFormat = Texto(tree, kRegional, "FormatoHora", ini.Regional.timeFormat);
  return ini;
}

void GravarConfiguracoes(const std::filesystem::path& arquivo, const std::string& portaTCP,
                         const std::string& portaHTTP, const std::string& caminhoBancoDados) {
  pt::ptree tree = std::filesystem::exists(arquivo) ? Ler(arquivo) : pt::ptree();
  pt::ptree& s = tree.get_child_optional(kServidor) ? tree.get_child(kServidor) : tree.put_child(kServidor, {});
  s.put(pt::ptree::path_type("PortaTCP", '\0'), InteiroOuPadrao(portaTCP, 8080));
  s.put(pt::ptree::path_type("PortaHTTP", '\0'), InteiroOuPadrao(portaHTTP, 8080));
  s.put(pt::ptree::path_type("CaminhoBancoDados", '\0'), caminhoBancoDados);
  Escrever(arquivo, tree);
}

}  // namespace kvt::server
