#include "server/settings/configuracoes.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "core/files/arquivo_comum.h"
#include "core/files/arquivos_privados.h"
#include "core/files/gravacao_arquivo.h"
#include "core/security/segredos_selados.h"
#include "core/text/ascii.h"
#include "core/text/format.h"
#include "core/types/logico.h"
#include "server/service/verificacao_inicio.h"
#include "server/settings/codificacao_ini.h"
#include "server/settings/leitura_ini.h"

namespace kvt::server {
namespace {

constexpr const char* kServidor = "SERVIDOR";
constexpr const char* kRegional = "REGIONAL";
constexpr const char* kNFe = "NFE";
constexpr int kSemMaximo = std::numeric_limits<int>::max();
constexpr int kMaiorPorta = 65535;
constexpr int kPrazoParadaMaximo = 3600;

std::optional<std::string> Valor(const ConteudoIni& ini, const char* section, const char* key) {
  const EntradaIni* entrada = ini.Buscar(section, key);
  return entrada ? std::optional<std::string>(entrada->valor) : std::nullopt;
}

std::string Texto(const ConteudoIni& ini, const char* section, const char* key, const std::string& padrao) {
  return Valor(ini, section, key).value_or(padrao);
}

// A whole number within [minimo, maximo]; missing: its default; any other
// text is refused with its line, rather than starting on a value the
// operator never chose.
int Inteiro(const ConteudoIni& ini, const char* section, const char* key, int padrao, int minimo,
            int maximo = kSemMaximo) {
  const EntradaIni* entrada = ini.Buscar(section, key);
  if (!entrada) return padrao;
  const int valor = InteiroOuPadrao(entrada->valor, minimo - 1);
  if (valor < minimo || valor > maximo) {
    const std::string faixa =
        maximo == kSemMaximo ? core::Format("a partir de %d", minimo) : core::Format("de %d a %d", minimo, maximo);
    RecusarValor(ini, *entrada,
                 core::Format("não é um número inteiro %s; escreva só os algarismos, como %s=%d.", faixa,
                              entrada->chave, padrao));
  }
  return valor;
}

int Porta(const ConteudoIni& ini, const char* key, int padrao, int minimo) {
  const EntradaIni* entrada = ini.Buscar(kServidor, key);
  if (!entrada) return padrao;
  const int valor = InteiroOuPadrao(entrada->valor, -1);
  if (valor < minimo || valor > kMaiorPorta) {
    RecusarValor(ini, *entrada,
                 core::Format("não é uma porta; use um número de %d a %d, como %s=%d.", minimo, kMaiorPorta,
                              entrada->chave, padrao));
  }
  return valor;
}

// The cap of database calls at once, when the operator sets it: one place is
// always kept for the master, so a single one would leave none for anybody
// else, and zero or text would be a guess.
int ChamadasBancoSimultaneas(const ConteudoIni& ini) {
  const EntradaIni* entrada = ini.Buscar(kServidor, "ChamadasBancoSimultaneas");
  if (!entrada) return 0;
  const int valor = InteiroOuPadrao(entrada->valor, 0);
  if (valor < 2) {
    RecusarValor(ini, *entrada,
                 core::Format("não é um número inteiro maior que um (um lugar fica sempre para o usuário mestre); "
                              "escreva só os algarismos, como %s=8, ou tire a linha para não limitar.",
                              entrada->chave));
  }
  return valor;
}

// Read as every door reads a flag: "1" and "0", as the file has always held
// them, or true/false, T/F, S/N; any other text is refused rather than read
// as no.
bool Flag(const ConteudoIni& ini, const char* section, const char* key, bool padrao) {
  const EntradaIni* entrada = ini.Buscar(section, key);
  if (!entrada) return padrao;
  const std::optional<bool> lido = core::LerLogico(entrada->valor);
  if (!lido) {
    RecusarValor(ini, *entrada,
                 core::Format("não é um valor lógico; escreva %s=1 para sim ou %s=0 para não (%s).", entrada->chave,
                              entrada->chave, core::kDicaLogico));
  }
  return *lido;
}

char Separador(const ConteudoIni& ini, const char* key, char padrao) {
  const EntradaIni* entrada = ini.Buscar(kRegional, key);
  if (!entrada) return padrao;
  if (entrada->valor.size() != 1) {
    RecusarValor(
        ini, *entrada,
        core::Format("não é um caractere só; escreva, por exemplo, %s=%s.", entrada->chave, std::string(1, padrao)));
  }
  return entrada->valor[0];
}

// The file the operator named, a link there followed once (as the writer
// does): only a plain file is read, and a FIFO or a device at the name
// never holds the start.
ConteudoIni Ler(const std::filesystem::path& arquivo) {
  std::error_code erro;
  const std::filesystem::path real = std::filesystem::weakly_canonical(arquivo, erro);
  std::string texto;
  try {
    if (!core::LerArquivoComum(erro ? arquivo : real, texto)) {
      throw ErroConfiguracao(core::Format("O arquivo de configuração %s não existe.", arquivo.string()));
    }
  } catch (const core::ErroArquivoNaoComum& e) {
    throw ErroConfiguracao(core::Format("O arquivo de configuração %s %s", arquivo.string(), e.Motivo()));
  } catch (const std::system_error&) {
    throw ErroConfiguracao(core::Format("Não foi possível ler o arquivo de configuração %s.", arquivo.string()));
  }
  return LerTextoIni(TextoIniEmUTF8(texto, arquivo.string()), arquivo.string());
}

// The settings file keeps its group's access (an operator's group that
// edits it). Its path is the operator's, as the folders it names are: a
// link there (to a file kept elsewhere) is followed once, and the file it
// names is replaced, the link kept.
void Escrever(const std::filesystem::path& arquivo, const std::string& texto) {
  try {
    std::error_code erro;
    const std::filesystem::path real = std::filesystem::weakly_canonical(arquivo, erro);
    core::GravarArquivo(erro ? arquivo : real, texto, core::AcessoGrupoDe(arquivo));
  } catch (const core::ErroGravacaoArquivo& e) {
    throw ErroConfiguracao(
        core::Format("Não foi possível gravar o arquivo de configuração %s: %s", arquivo.string(), e.what()));
  }
}

void CriarArquivoPadrao(const std::filesystem::path& arquivo) {
  if (arquivo.has_parent_path()) std::filesystem::create_directories(arquivo.parent_path());
  // The order operators know from the original file.
  Escrever(arquivo,
           "[SERVIDOR]\nBaseTeste=1\nEmailDestinatarioTeste=\nBackupAutomatico=0\nPortaTCP=211\nPortaHTTP=8080\n"
           "CaminhoBancoDados=\nIndiceBancoDados=2\nCertificadoServidor=0\n");
}

void LerLimitesLogin(const ConteudoIni& c, TINIWS& ini) {
  ini.LoginFalhasLivresUsuario = Inteiro(c, kServidor, "LoginFalhasLivresUsuario", ini.LoginFalhasLivresUsuario, 0);
  ini.LoginFalhasBloqueioUsuario =
      Inteiro(c, kServidor, "LoginFalhasBloqueioUsuario", ini.LoginFalhasBloqueioUsuario, 1);
  ini.LoginFalhasLivresIP = Inteiro(c, kServidor, "LoginFalhasLivresIP", ini.LoginFalhasLivresIP, 0);
  ini.LoginFalhasBloqueioIP = Inteiro(c, kServidor, "LoginFalhasBloqueioIP", ini.LoginFalhasBloqueioIP, 1);
  ini.LoginAtrasoInicialMs = Inteiro(c, kServidor, "LoginAtrasoInicialMs", ini.LoginAtrasoInicialMs, 0);
  ini.LoginAtrasoMaximoMs = Inteiro(c, kServidor, "LoginAtrasoMaximoMs", ini.LoginAtrasoMaximoMs, 0);
  ini.LoginAtrasoMaximoUsuarioMs =
      Inteiro(c, kServidor, "LoginAtrasoMaximoUsuarioMs", ini.LoginAtrasoMaximoUsuarioMs, 0);
  ini.LoginJanelaBloqueioSegundos =
      Inteiro(c, kServidor, "LoginJanelaBloqueioSegundos", ini.LoginJanelaBloqueioSegundos, 0);
  ini.LoginVerificacoesSimultaneas =
      Inteiro(c, kServidor, "LoginVerificacoesSimultaneas", ini.LoginVerificacoesSimultaneas, 1);
  ini.LoginVerificacoesEmEspera = Inteiro(c, kServidor, "LoginVerificacoesEmEspera", ini.LoginVerificacoesEmEspera, 0);
}

std::filesystem::path NaPastaBase(const TINIWS& ini, const std::string& caminho) {
  const std::filesystem::path p(caminho);
  return p.is_absolute() ? p : (ini.PastaBase / p).lexically_normal();
}

// A file name given in the settings, read from the settings file's folder
// when relative; empty stays empty (the setting's "none").
std::string ArquivoNaPastaBase(const TINIWS& ini, const std::string& caminho) {
  return caminho.empty() ? caminho : NaPastaBase(ini, caminho).string();
}

// The database of the settings: a local file's relative path is read from
// the settings file's folder, as every other path of the file; a database
// server's path is that server's.
std::string CaminhoBanco(const TINIWS& ini, const std::string& escrito) {
  const std::string caminho = core::Trim(escrito);
  if (caminho.empty() || CaminhoEmServidor(caminho)) return escrito;
  return NaPastaBase(ini, caminho).string();
}

// The console and the HTTP service cannot listen on one port: the second to
// open would find it taken by the first, after the database was made.
void RecusarPortasIguais(const ConteudoIni& c, const TINIWS& ini) {
  if (ini.PortaConsole == 0 || ini.PortaConsole != ini.PortaHTTP) return;
  const EntradaIni* console = c.Buscar(kServidor, "PortaConsole");
  const EntradaIni* http = c.Buscar(kServidor, "PortaHTTP");
  RecusarValor(c, console ? *console : *http,
               core::Format("é a porta de PortaHTTP e de PortaConsole ao mesmo tempo; o serviço HTTP e o console do "
                            "operador precisam de portas diferentes: escolha outra em uma delas, como "
                            "PortaConsole=0 (uma porta livre qualquer para o console)."));
}

std::string AbrirSenhaSelada(const TINIWS& ini, std::string_view chave, const std::string& selada) {
  const std::optional<core::ChaveSegredos> segredos = core::LerArquivoChaveSegredos(ini.ArquivoChaveSegredos.string());
  if (!segredos) {
    throw ErroConfiguracao(core::Format(
        "A configuração %s está selada, mas o arquivo de chave de segredos %s (ArquivoChaveSegredos) não existe.",
        chave, ini.ArquivoChaveSegredos.string()));
  }
  try {
    return core::AbrirSegredo(selada, *segredos);
  } catch (const std::exception& e) {
    throw ErroConfiguracao(core::Format("A configuração %s: %s", chave, e.what()));
  }
}

// A whole number of the NF-e section within [minimo, 600000]; missing: its
// default; anything else stops the start with its message.
int InteiroNFe(const ConteudoIni& c, const char* key, int padrao, int minimo) {
  constexpr int kMaximo = 600000;  // ten minutes: more would hold a send's claim for ever
  return Inteiro(c, kNFe, key, padrao, minimo, kMaximo);
}

// The NF-e web services' section. A proxy password is a secret: the file
// holds it sealed (kvtserver --selar-texto), never in clear.
void LerSecaoNFe(const ConteudoIni& c, TINIWS& ini) {
  ConfiguracaoNFeIni& nfe = ini.NFe;
  const std::string schemas = Texto(c, kNFe, "PastaSchemas", "");
  if (!schemas.empty()) nfe.PastaSchemas = NaPastaBase(ini, schemas);
  nfe.ModuloPKCS11 = Texto(c, kNFe, "ModuloPKCS11", "");
  nfe.ArquivoCANFe = NaPastaBase(ini, Texto(c, kNFe, "ArquivoCANFe", "icp-brasil.pem"));
  nfe.ArquivoCAAssinantesNFe = NaPastaBase(ini, Texto(c, kNFe, "ArquivoCAAssinantesNFe", "icp-brasil-raizes.pem"));
  nfe.ArquivoServicosNFe = NaPastaBase(ini, Texto(c, kNFe, "ArquivoServicosNFe", "KVTNFeServicos.ini"));
  nfe.PastaDocumentosNFe = NaPastaBase(ini, Texto(c, kNFe, "PastaDocumentosNFe", "Docs"));
  nfe.ProxyNFe = Texto(c, kNFe, "ProxyNFe", "");
  nfe.ProxyUsuarioNFe = Texto(c, kNFe, "ProxyUsuarioNFe", "");
  const std::string senha = Texto(c, kNFe, "ProxySenhaNFe", "");
  if (!senha.empty()) {
    if (!core::ESegredoSelado(senha)) {
      throw ErroConfiguracao(
          "A configuração ProxySenhaNFe deve estar selada: grave o valor impresso por kvtserver --selar-texto.");
    }
    nfe.ProxySenhaNFe = AbrirSenhaSelada(ini, "ProxySenhaNFe", senha);
  }
  nfe.AguardarConsultaRet = InteiroNFe(c, "AguardarConsultaRet", nfe.AguardarConsultaRet, 0);
  nfe.AjustaAguardaConsultaRet = Flag(c, kNFe, "AjustaAguardaConsultaRet", nfe.AjustaAguardaConsultaRet);
  nfe.IntervaloTentativas = InteiroNFe(c, "IntervaloTentativas", nfe.IntervaloTentativas, 1000);
  nfe.Tentativas = InteiroNFe(c, "Tentativas", nfe.Tentativas, 1);
  nfe.Timeout = InteiroNFe(c, "Timeout", nfe.Timeout, 1000);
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
  const ConteudoIni c = Ler(arquivo);

  TINIWS ini;
  ini.ArquivoConfiguracao = std::filesystem::absolute(arquivo);
  ini.PastaBase = ini.ArquivoConfiguracao.parent_path();
  ini.BaseTeste = Flag(c, kServidor, "BaseTeste", true);
  ini.EmailDestinatarioTeste = Texto(c, kServidor, "EmailDestinatarioTeste", "");
  ini.FusoHorario = core::Trim(Texto(c, kServidor, "FusoHorario", ini.FusoHorario));
  ini.BackupAutomatico = Flag(c, kServidor, "BackupAutomatico", true);
  ini.PortaTCP = Porta(c, "PortaTCP", 211, 1);
  ini.PortaHTTP = Porta(c, "PortaHTTP", 8080, 1);
  ini.CaminhoBancoDadosEscrito = Texto(c, kServidor, "CaminhoBancoDados", "");
  ini.CaminhoBancoDados = CaminhoBanco(ini, ini.CaminhoBancoDadosEscrito);
  ini.IndiceBancoDados =
      Inteiro(c, kServidor, "IndiceBancoDados", 2, 0, static_cast<int>(TiposBancoDados().size()) - 1);
  ini.CertificadoServidor = Flag(c, kServidor, "CertificadoServidor", false);
  ini.PoolMapa = Inteiro(c, kServidor, "PoolMapa", 0, 0);
  ini.URLRotas = Texto(c, kServidor, "URLRotas", "");
  ini.URLGeocodificador = Texto(c, kServidor, "URLGeocodificador", "");
  ini.ChaveMapa = Texto(c, kServidor, "ChaveMapa", "");
  ini.TempoEsperaMapa = Inteiro(c, kServidor, "TempoEsperaMapa", ini.TempoEsperaMapa, 1);
  ini.TempoLimiteMapa = Inteiro(c, kServidor, "TempoLimiteMapa", ini.TempoLimiteMapa, 1);

  ini.EnderecoEscuta = Texto(c, kServidor, "EnderecoEscuta", ini.EnderecoEscuta);
  ini.UsuarioMestre = Texto(c, kServidor, "UsuarioMestre", ini.UsuarioMestre);
  ini.SenhaInicialMestre = Texto(c, kServidor, "SenhaInicialMestre", "");
  ini.UsuarioBanco = Texto(c, kServidor, "UsuarioBanco", ini.UsuarioBanco);
  ini.SenhaBanco = Texto(c, kServidor, "SenhaBanco", ini.SenhaBanco);
  ini.CertificadoHTTPS = ArquivoNaPastaBase(ini, Texto(c, kServidor, "CertificadoHTTPS", ""));
  ini.ChaveHTTPS = ArquivoNaPastaBase(ini, Texto(c, kServidor, "ChaveHTTPS", ""));
  ini.PortaConsole = Porta(c, "PortaConsole", ini.PortaConsole, 0);
  RecusarPortasIguais(c, ini);
  ini.EsperaTravaSegundos = Inteiro(c, kServidor, "EsperaTravaSegundos", ini.EsperaTravaSegundos, 1);
  ini.TempoLimiteConsulta = Inteiro(c, kServidor, "TempoLimiteConsulta", ini.TempoLimiteConsulta, 1);
  // An hour is far more than any stop needs; a larger deadline would
  // leave a stop that cannot end waiting as good as for ever.
  ini.PrazoParada = Inteiro(c, kServidor, "PrazoParada", ini.PrazoParada, 1, kPrazoParadaMaximo);
  ini.PrazoCabecalhoSegundos = Inteiro(c, kServidor, "PrazoCabecalhoSegundos", ini.PrazoCabecalhoSegundos, 1);
  ini.ConexoesPorEndereco = Inteiro(c, kServidor, "ConexoesPorEndereco", ini.ConexoesPorEndereco, 1);
  // Beyond a few gigabytes one answer would take the memory of the machine.
  ini.TamanhoMaximoRespostaMB = Inteiro(c, kServidor, "TamanhoMaximoRespostaMB", ini.TamanhoMaximoRespostaMB, 1, 4096);
  // One place is always kept for the master.
  ini.ChamadasBancoSimultaneas = ChamadasBancoSimultaneas(c);
  ini.ConexoesBanco = Inteiro(c, kServidor, "ConexoesBanco", 0, 0);
  ini.AlfabetoSenha = Texto(c, kServidor, "AlfabetoSenha", ini.AlfabetoSenha);
  if (ini.AlfabetoSenha.empty()) {
    RecusarValor(c, *c.Buscar(kServidor, "AlfabetoSenha"),
                 "deixa as senhas sem caracteres; escreva os que elas usam, como AlfabetoSenha=0123456789ABCDEF.");
  }
  LerLimitesLogin(c, ini);
  ini.ArquivoChaveSegredos = NaPastaBase(ini, Texto(c, kServidor, "ArquivoChaveSegredos", "kvtserver.chave"));
  ini.PastaAnexos = NaPastaBase(ini, Texto(c, kServidor, "PastaAnexos", "Attachments"));
  ini.PastaXMLs = NaPastaBase(ini, Texto(c, kServidor, "PastaXMLs", "XLMs"));
  ini.ContaEmailNFe = Inteiro(c, kServidor, "ContaEmailNFe", ini.ContaEmailNFe, 1);
  ini.ArquivoCA = ArquivoNaPastaBase(ini, Texto(c, kServidor, "ArquivoCA", ""));
  ini.URLConsultaCEP = Texto(c, kServidor, "URLConsultaCEP", ini.URLConsultaCEP);
  // A sealed password in the file opens with the secrets key.
  if (core::ESegredoSelado(ini.SenhaBanco)) ini.SenhaBanco = AbrirSenhaSelada(ini, "SenhaBanco", ini.SenhaBanco);
  if (core::ESegredoSelado(ini.ChaveMapa)) ini.ChaveMapa = AbrirSenhaSelada(ini, "ChaveMapa", ini.ChaveMapa);

  LerSecaoNFe(c, ini);

  ini.Regional.decimalSeparator = Separador(c, "SeparadorDecimal", ini.Regional.decimalSeparator);
  ini.Regional.thousandSeparator = Separador(c, "SeparadorMilhar", ini.Regional.thousandSeparator);
  ini.Regional.dateFormat = Texto(c, kRegional, "FormatoData", ini.Regional.dateFormat);
  ini.Regional.timeFormat = Texto(c, kRegional, "FormatoHora", ini.Regional.timeFormat);
  // Every key the server reads was asked for above: what is left is a slip.
  ini.AvisosLeitura = c.Avisos();
  return ini;
}

void GravarConfiguracoes(const std::filesystem::path& arquivo, const std::string& portaTCP,
                         const std::string& portaHTTP, const std::string& caminhoBancoDados) {
  ConteudoIni c = std::filesystem::exists(arquivo) ? Ler(arquivo) : ConteudoIni(arquivo.string());
  // A text that is no port is saved as 8080, so the file keeps only what it takes.
  const auto porta = [](const std::string& texto) {
    const int valor = InteiroOuPadrao(texto, 8080);
    return std::to_string(valor >= 1 && valor <= kMaiorPorta ? valor : 8080);
  };
  c.Definir(kServidor, "PortaTCP", porta(portaTCP));
  c.Definir(kServidor, "PortaHTTP", porta(portaHTTP));
  c.Definir(kServidor, "CaminhoBancoDados", caminhoBancoDados);
  // A file the next start would refuse is not written.
  const EntradaIni* console = c.Buscar(kServidor, "PortaConsole");
  const int portaConsole = console ? InteiroOuPadrao(console->valor, 0) : TINIWS().PortaConsole;
  if (portaConsole == InteiroOuPadrao(porta(portaHTTP), 0)) {
    throw ErroConfiguracao(core::Format(
        "A porta HTTP %s é a do console do operador (PortaConsole): o serviço HTTP e o console precisam de portas "
        "diferentes; escolha outra porta HTTP. Nada foi gravado no arquivo de configuração %s.",
        porta(portaHTTP), arquivo.string()));
  }
  Escrever(arquivo, c.Texto());
}

void GravarCaminhoBancoDados(const std::filesystem::path& arquivo, const std::string& caminhoBancoDados) {
  ConteudoIni c = Ler(arquivo);
  c.Definir(kServidor, "CaminhoBancoDados", caminhoBancoDados);
  Escrever(arquivo, c.Texto());
}

}  // namespace kvt::server
