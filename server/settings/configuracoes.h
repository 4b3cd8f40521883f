#pragma once
// The server's settings file: an INI file with the section "SERVIDOR" (and
// "REGIONAL" for the text format of numbers and dates). Read once at start
// and at each start of the service; read-only while requests run.

#include <filesystem>
#include <string>
#include <vector>

#include "core/types/regional.h"
#include "server/settings/leitura_ini.h"

namespace kvt::server {

// Section "NFE": where the NF-e web services find their files and how they
// reach the tax authorities. Relative paths are read from the base folder
// (the settings file's), as every path of the file is.
struct ConfiguracaoNFeIni {
  std::filesystem::path PastaSchemas;        // empty: the official schemas shipped with the server
  std::string ModuloPKCS11;                  // the token's PKCS#11 module; empty: none
  std::filesystem::path ArquivoCANFe;        // the ICP-Brasil chain (PEM); missing: the system's store
  // The roots a supplier's note's signer must chain to (PEM: the ICP-Brasil
  // roots); missing: those of ArquivoCANFe.
  std::filesystem::path ArquivoCAAssinantesNFe;
  std::filesystem::path ArquivoServicosNFe;  // replaces the shipped service-URL table when present
  std::filesystem::path PastaDocumentosNFe;  // where documents are saved
  std::string ProxyNFe;                      // host:port; empty: no proxy
  std::string ProxyUsuarioNFe;
  std::string ProxySenhaNFe;  // sealed in the file, opened here
  // The issuing module's web-service timing, in milliseconds: the wait
  // before a batch's first result query (which the status service's
  // average time may adjust), the queries after it and their interval, and
  // each exchange's time-out. Refused at start when not a whole number in
  // range (up to 600000; Tentativas at least 1, IntervaloTentativas and
  // Timeout at least 1000).
  int AguardarConsultaRet = 15000;
  bool AjustaAguardaConsultaRet = true;
  int IntervaloTentativas = 2000;
  int Tentativas = 3;
  int Timeout = 20000;
};

struct TINIWS {
  bool BaseTeste = true;
  std::string EmailDestinatarioTeste;
  bool BackupAutomatico = false;
  int PortaTCP = 0;
  int PortaHTTP = 0;
  // The database: a local file's path made absolute from the settings
  // file's folder when written relative (every reader uses this one), and
  // the text as the file holds it (what the console shows and saves).
  std::string CaminhoBancoDados;
  std::string CaminhoBancoDadosEscrito;
  int IndiceBancoDados = 0;
  bool CertificadoServidor = false;
  int PoolMapa = 0;
  // The route provider of executive-taxi fares: an OSRM-compatible routing
  // service and a Nominatim-compatible geocoder (either empty: no fares),
  // their key (may be sealed; never logged), the wait for a free search
  // slot and the limit of each call, in seconds.
  std::string URLRotas;
  std::string URLGeocodificador;
  std::string ChaveMapa;
  int TempoEsperaMapa = 30;
  int TempoLimiteMapa = 10;

  // Settings of this server that the original kept as constants.
  std::string EnderecoEscuta;          // bind address; empty: every interface
  std::string UsuarioMestre = "Tolvin";
  std::string SenhaInicialMestre;      // empty: generated and printed once
  std::string UsuarioBanco = "sysdba";
  std::string SenhaBanco = "plumtrees";  // only used to reach a database server
  std::string CertificadoHTTPS;        // PEM files; both empty: plain HTTP
  std::string ChaveHTTPS;
  int PortaConsole = 8079;
  // How long a request waits for a row another one holds
  // ("EsperaTravaSegundos"), then gives up with a conflict: a deadlock or a
  // forgotten lock never holds a worker for long.
  int EsperaTravaSegundos = 5;
  // A statement of a request running longer than this many seconds
  // ("TempoLimiteConsulta") is cancelled and the client told so.
  int TempoLimiteConsulta = 60;
  // A stop by a signal that has not ended every request within this many
  // seconds ("PrazoParada") ends the program anyway, with its own exit
  // code: what the engine had not committed is simply lost. The console's
  // stop then answers that the service did not end cleanly. A value that
  // is not a whole number above zero is refused when the file is read.
  int PrazoParada = 8;
  // A new connection must send its first request head within this many
  // seconds; connections one client address may hold at once.
  int PrazoCabecalhoSegundos = 10;
  int ConexoesPorEndereco = 32;
  // The largest answer sent, in megabytes ("TamanhoMaximoRespostaMB"): a
  // read whose rows would make a larger one is refused while it is read, a
  // reply in pieces before its first byte.
  int TamanhoMaximoRespostaMB = 64;
  // Requests working on the database at once; 0 (the key missing): chosen
  // from the number of cores. A value that is not a whole number above one
  // (one place is kept for the master) is refused when the file is read.
  int ChamadasBancoSimultaneas = 0;
  // Database connections this process may hold at once ("ConexoesBanco"):
  // with several servers on one database server, their sum must stay within
  // what it handles well. 0: the request workers and a few for the schema
  // runner, the timed jobs and the console.
  int ConexoesBanco = 0;
  std::string AlfabetoSenha = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // The key that seals the secrets kept in the database (back it up with
  // the database), the folder of attachment files, and the authorities
  // trusted for outgoing TLS (empty: the system's store). Relative paths
  // are under the base folder.
  std::filesystem::path ArquivoChaveSegredos;
  std::filesystem::path PastaAnexos;
  // The archive of issued NF-e documents' XML, and the e-mail account
  // (TCONTAS_EMAIL key) the invoice mail goes out through.
  std::filesystem::path PastaXMLs;
  int ContaEmailNFe = 1;
  std::string ArquivoCA;
  // The postal-code service: the 8 digits and "/xml" follow.
  std::string URLConsultaCEP = "https://viacep.com.br/ws/";

  // Failed logins: per user name from one client address and per client
  // address, the failures let through without delay and the one that locks
  // out; the first delay (it doubles with each further failure) and its
  // ceiling; how long a lockout lasts and failures are remembered. Failures
  // of one name from every address together only hold that name's checks
  // back, for at most LoginAtrasoMaximoUsuarioMs. Password checks computed
  // at once and waiting; beyond, a login is refused as busy.
  int LoginFalhasLivresUsuario = 3;
  int LoginFalhasBloqueioUsuario = 10;
  int LoginFalhasLivresIP = 20;
  int LoginFalhasBloqueioIP = 100;
  int LoginAtrasoInicialMs = 1000;
  int LoginAtrasoMaximoMs = 60000;
  int LoginAtrasoMaximoUsuarioMs = 2000;
  int LoginJanelaBloqueioSegundos = 900;
  int LoginVerificacoesSimultaneas = 2;
  int LoginVerificacoesEmEspera = 4;

  core::RegionalFormat Regional;
  // The zone of the business clock (a tz database name): every "now" of
  // the server, NF-e times included, is the UTC instant in this zone,
  // whatever the machine's zone.
  std::string FusoHorario = "America/Sao_Paulo";
  ConfiguracaoNFeIni NFe;

  // The folder of the settings file: logs, attachments and keys live under it.
  std::filesystem::path PastaBase;
  std::filesystem::path ArquivoConfiguracao;
  // The sections and keys of the file that the server does not know (a
  // misspelt name most often), one warning each with its line.
  std::vector<std::string> AvisosLeitura;
};

// The default settings file: the executable's path with ".ini" in place of
// its extension.
std::filesystem::path ArquivoConfiguracaoPadrao(const std::filesystem::path& executavel);

// Reads the file; when it does not exist, creates it with the defaults an
// operator edits (the database path empty, so the service does not start by
// itself). A file that cannot be read or parsed, a name that holds no plain
// file, or a value the server does not take (a port, a number, a 0/1 flag,
// the console's port equal to the HTTP one), raises ErroConfiguracao naming
// the file, the line, the key and the value.
TINIWS LerConfiguracoes(const std::filesystem::path& arquivo);

// Saves what the operator changes before a start: the two ports (8080 when
// the text is not a port) and the database path. The database kind is
// not written back, as operators know it. An HTTP port equal to the
// console's, or a path the file cannot hold (a line break), raises
// ErroConfiguracao and nothing is written.
void GravarConfiguracoes(const std::filesystem::path& arquivo, const std::string& portaTCP,
                         const std::string& portaHTTP, const std::string& caminhoBancoDados);

// Names the database in a settings file that has none (what `make run`
// does for a file of the operator's), through the same reader and writer.
void GravarCaminhoBancoDados(const std::filesystem::path& arquivo, const std::string& caminhoBancoDados);

// Whole number of a text, or `padrao` when it is not one.
int InteiroOuPadrao(const std::string& texto, int padrao);

}  // namespace kvt::server
