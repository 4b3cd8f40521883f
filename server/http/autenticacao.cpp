#include "server/http/autenticacao.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

#include "core/context/request_context.h"
#include "core/db/connection.h"
#include "core/log/server_log.h"
#include "core/params/parametros.h"
#include "core/system_tables/nome_usuario.h"
#include "core/system_tables/usuario.h"
#include "core/tables/alteracoes_tabelas.h"
#include "core/tables/sql_nomeado.h"
#include "core/text/ascii.h"
#include "core/text/utf8.h"
#include "core/types/logico.h"

namespace kvt::server::http {
namespace {

constexpr std::string_view kBasic = "basic ";
std::size_t Caracteres(std::string_view utf8) {
  std::size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

void IniciarSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium não pôde ser iniciada");
}

// The stored hash an unknown name is checked against: any valid hash of
// the same cost does, made once per process.
const std::string& HashFicticio() {
  static const std::string hash = [] {
    std::array<unsigned char, 32> aleatorio{};
    randombytes_buf(aleatorio.data(), aleatorio.size());
    return core::HashChaveAcesso(std::string_view(reinterpret_cast<const char*>(aleatorio.data()), aleatorio.size()));
  }();
  return hash;
}

// The master, or a user of a total-control group.
bool AdministraServidor(const UsuarioLogin& u) { return u.controleTotal || u.chave == core::TBD_Usuario::kChaveMestre; }

}  // namespace

std::optional<CredenciaisBasic> LerCredenciaisBasic(std::string_view autorizacao) {
  const std::string_view t = core::TrimView(autorizacao);
  if (t.size() <= kBasic.size() || !core::EqualsIgnoreAsciiCase(t.substr(0, kBasic.size()), kBasic)) {
    return std::nullopt;
  }
  const std::string_view b64 = core::TrimView(t.substr(kBasic.size()));
  IniciarSodium();
  std::string texto(b64.size(), '\0');
  std::size_t tamanho = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(texto.data()), texto.size(), b64.data(), b64.size(), nullptr,
                        &tamanho, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  texto.resize(tamanho);
  const std::size_t doisPontos = texto.find(':');
  if (doisPontos == std::string::npos) return std::nullopt;
  return CredenciaisBasic{NomeLogin(std::string_view(texto).substr(0, doisPontos)), texto.substr(doisPontos + 1)};
}

std::string NomeLogin(std::string_view nome) {
  const std::size_t fim = nome.find_last_not_of(' ');
  return std::string(nome.substr(0, fim == std::string_view::npos ? 0 : fim + 1));
}

std::string ChaveUsuarioLogin(std::string_view nome) {
  // Folding costs more than the rest of a remembered log-in, and clients
  // send the same few names again and again: each thread keeps the keys of
  // the last names it folded.
  constexpr std::size_t kChavesPorThread = 256;
  thread_local std::unordered_map<std::string, std::string> chaves;
  std::string semBrancos = NomeLogin(nome);
  if (const auto it = chaves.find(semBrancos); it != chaves.end()) return it->second;
  std::string chave = core::UTF8Valido(semBrancos) ? core::NomeUsuarioBuscado(semBrancos) : semBrancos;
  if (chaves.size() >= kChavesPorThread) chaves.clear();
  chaves.emplace(std::move(semBrancos), chave);
  return chave;
}

std::string LerSessaoPragma(std::string_view pragma) {
  std::size_t inicio = 0;
  while (inicio <= pragma.size()) {
    std::size_t virgula = pragma.find(',', inicio);
    if (virgula == std::string_view::npos) virgula = pragma.size();
    const std::string_view par = core::TrimView(pragma.substr(inicio, virgula - inicio));
    const std::size_t igual = par.find('=');
    if (igual != std::string_view::npos && core::EqualsIgnoreAsciiCase(core::TrimView(par.substr(0, igual)), "dssession")) {
      return std::string(core::TrimView(par.substr(igual + 1)));
    }
    inicio = virgula + 1;
  }
  return {};
}

std::string CredencialUsuario(std::string_view descricao, std::string_view chaveAcesso) {
  std::string credencial(descricao);
  credencial += '\n';
  credencial += chaveAcesso;
  return credencial;
}

std::optional<UsuarioLogin> LerUsuarioLogin(core::RequestContext& ctx, const std::string& nome) {
  if (nome.empty() || Caracteres(nome) > core::kTamanhoNomeComparado) return std::nullopt;
  core::Parametros p;
  p.Add("USUARIO").SetText(nome);
  core::TKVTClientDataSet linhas = core::ConsultarClasseMetodo(ctx, "TBD_Usuario.SQLGetLoginUsuario", &p);
  if (linhas.IsEmpty()) return std::nullopt;
  linhas.First();
  UsuarioLogin u;
  u.chave = linhas.GetInt("CHAVE");
  u.nome = linhas.GetStr("TDESCRICAO");
  u.chaveAcesso = linhas.GetStr("TCHAVEACESSO");
  u.ativo = core::LerLogico(linhas.GetStr("LATIVO")).value_or(false);
  u.controleTotal = core::LerLogico(linhas.GetStr("LCONTROLE_TOTAL")).value_or(false);
  return u;
}

const char* DescricaoResultadoLogin(ResultadoLogin resultado) {
  switch (resultado) {
    case ResultadoLogin::Valido: return "válido";
    case ResultadoLogin::Desconhecido: return "usuário desconhecido";
    case ResultadoLogin::SenhaInvalida: return "senha inválida";
    case ResultadoLogin::Inativo: return "usuário inativo";
    case ResultadoLogin::CredencialAlterada: return "senha ou nome do usuário alterados depois que a sessão foi aberta";
    case ResultadoLogin::Limitado: return "tentativas demais";
    case ResultadoLogin::Ocupado: return "verificações de senha demais em andamento";
    case ResultadoLogin::Adiado: return "verificação adiada por tentativas de outros endereços";
  }
  return "";
}

VerificadorLogin::VerificadorLogin(std::string alfabetoSenha, LimitesLogin limites)
    : criptografia_(std::move(alfabetoSenha)),
      limitador_(limites),
      hashes_(limites.verificacoesSimultaneas, limites.verificacoesEmEspera),
      hashesAdministradores_(kVerificacoesAdministradores, kVerificacoesAdministradoresEmEspera),
      geracaoUsuarios_(core::ContadorGeracao(kTabelaUsuarios)),
      geracaoGrupos_(core::ContadorGeracao(kTabelaGrupos)) {
  IniciarSodium();
}

// Replaces an old plain digest by its hash, unless someone changed the key
// in the meantime. A failure (or no room to hash now) leaves the old
// digest, which still logs in and is replaced at a later login.
std::string VerificadorLogin::AtualizarDigestAntigo(core::RequestContext& ctx, int chave, const std::string& antigo,
                                                    const std::string& digest) {
  try {
    std::string hash;
    if (!hashes_.Executar([&] {
          hash = core::HashChaveAcesso(digest);
          return true;
        })) {
      return {};
    }
    core::Parametros p;
    p.Add("NOVA").SetText(hash);
    p.Add("CHAVE").SetInteger(chave);
    p.Add("ANTIGA").SetText(antigo);
    if (ctx.Conexao().Execute(
            "UPDATE TUSUARIOS SET TCHAVEACESSO = :NOVA WHERE CHAVE = :CHAVE AND TCHAVEACESSO = :ANTIGA", &p) == 1) {
      return hash;
    }
  } catch (const std::exception& e) {
    core::AddLog("Não foi possível proteger a chave de acesso do usuário %d: %s", chave, e.what());
  }
  return {};
}

std::string VerificadorLogin::ChaveCache(const std::string& marca, const std::string& ip) {
  // The mark is a keyed hash already: the digest itself never stays in memory.
  std::string chave = marca;
  chave += '\0';
  chave += ip;
  return chave;
}

bool VerificadorLogin::Lembrada(Lembrancas& lembrancas, const std::string& chave) {
  const auto agora = std::chrono::steady_clock::now();
  {
    std::shared_lock leitura(memoria_);
    const auto it = lembrancas.find(chave);
    if (it == lembrancas.end()) return false;
    if (agora - it->second < kValidadeVerificacao) return true;
  }
  std::unique_lock escrita(memoria_);
  const auto it = lembrancas.find(chave);
  if (it == lembrancas.end()) return false;
  if (agora - it->second < kValidadeVerificacao) return true;
  lembrancas.erase(it);
  esquecimentos_.fetch_add(1, std::memory_order_relaxed);
  return false;
}

void VerificadorLogin::Lembrar(Lembrancas& lembrancas, const std::string& chave) {
  const auto agora = std::chrono::steady_clock::now();
  std::unique_lock escrita(memoria_);
  if (lembrancas.size() >= kMaximoVerificacoes) {
    std::erase_if(lembrancas, [&](const auto& par) { return agora - par.second >= kValidadeVerificacao; });
    if (lembrancas.size() >= kMaximoVerificacoes) lembrancas.clear();
    esquecimentos_.fetch_add(1, std::memory_order_relaxed);
  }
  lembrancas[chave] = agora;
}

void VerificadorLogin::LembrarVerificada(const std::string& chave) {
  // Each thread's own record of what it wrote and when: read and written
  // by that thread alone. An entry is written again once half its life
  // passed, or once the shared memory forgot entries since.
  struct Escrita {
    std::chrono::steady_clock::time_point quando;
    std::uint64_t esquecimentos = 0;
  };
  constexpr std::size_t kEscritasPorThread = 1024;
  thread_local std::unordered_map<std::string, Escrita> escritas;
  const auto agora = std::chrono::steady_clock::now();
  const std::uint64_t esquecimentos = esquecimentos_.load(std::memory_order_relaxed);
  const auto it = escritas.find(chave);
  if (it != escritas.end() && it->second.esquecimentos == esquecimentos &&
      agora - it->second.quando < kValidadeVerificacao / 2) {
    return;
  }
  Lembrar(verificados_, chave);
  if (escritas.size() >= kEscritasPorThread) escritas.clear();
  escritas[chave] = Escrita{agora, esquecimentos};
}

std::optional<UsuarioLogin> VerificadorLogin::Usuario(core::RequestContext& ctx, const std::string& nome) {
  const auto agora = std::chrono::steady_clock::now();
  // A write to the users or the groups through the server is seen at once.
  const std::uint64_t geracao = GeracaoLinhas();
  {
    std::shared_lock leitura(memoria_);
    const auto it = linhas_.find(nome);
    if (it != linhas_.end() && it->second.geracao == geracao && agora - it->second.lida < kValidadeLinhaUsuario) {
      return it->second.usuario;
    }
  }
  // The place this read takes goes back before any hash waits or runs: a
  // flood of log-ins must not hold the places of the requests that work.
  const bool tinhaConexao = ctx.TemConexao();
  std::optional<UsuarioLogin> u = LerUsuarioLogin(ctx, nome);
  if (!tinhaConexao) ctx.LiberarConexao();
  // A password changed, a user disabled or gone: its verifier goes now.
  if (u) {
    const CredenciaisConhecidas::Linha linha{u->chave, u->chaveAcesso, u->ativo};
    conhecidas_.Rever(nome, &linha);
  } else {
    conhecidas_.Rever(nome, nullptr);
  }
  std::unique_lock escrita(memoria_);
  if (linhas_.size() >= kMaximoLinhas) linhas_.clear();
  linhas_[nome] = LinhaLida{u, agora, geracao};
  return u;
}

std::uint64_t VerificadorLogin::GeracaoLinhas() const {
  // Both only grow: their sum moves whenever either does.
  return geracaoUsuarios_.load(std::memory_order_acquire) + geracaoGrupos_.load(std::memory_order_acquire);
}

void VerificadorLogin::EsquecerUsuario(const std::string& nome) {
  std::unique_lock escrita(memoria_);
  linhas_.erase(nome);
}

VerificadorLogin::Conferencia VerificadorLogin::DigestConfere(core::RequestContext& ctx, const std::string& nome,
                                                              const UsuarioLogin& u, const std::string& digest,
                                                              const std::string& ip, std::string& armazenado) {
  armazenado = u.chaveAcesso;
  if (u.chaveAcesso.empty()) return ConferirFicticio(nome, digest, ip);
  if (!core::EHashChaveAcesso(u.chaveAcesso)) {
    bool atualizar = false;
    if (!core::VerificarChaveAcesso(u.chaveAcesso, digest, &atualizar)) return Conferencia::NaoConfere;
    if (atualizar) {
      // The session this log-in opens belongs to the hash stored now.
      if (std::string hash = AtualizarDigestAntigo(ctx, u.chave, u.chaveAcesso, digest); !hash.empty()) {
        armazenado = std::move(hash);
      }
      EsquecerUsuario(nome);  // the row read holds the old digest
    }
    return Conferencia::Confere;
  }
  const std::string marca = conhecidas_.MarcaCredencial(u.chave, u.chaveAcesso, digest);
  const std::string chave = ChaveCache(marca, ip);
  if (Lembrada(verificados_, chave)) return Conferencia::Lembrada;
  // A guess repeated is refused without hashing it again: a flood of one
  // wrong password costs one hash, not one per request.
  if (Lembrada(recusados_, chave)) return Conferencia::NaoConfere;
  // Those who administer the server hash on threads of their own: guesses
  // at other names never queue before them, nor leave them without room.
  PoolVerificacao& hashes = AdministraServidor(u) ? hashesAdministradores_ : hashes_;
  const std::optional<bool> confere =
      CalcularUmaVez(chave, ip, hashes, [&] { return core::VerificarChaveAcesso(u.chaveAcesso, digest); });
  if (!confere) return Conferencia::Ocupado;
  if (!*confere) {
    Lembrar(recusados_, chave);
    return Conferencia::NaoConfere;
  }
  Lembrar(verificados_, chave);
  conhecidas_.Guardar(nome, {u.chave, u.chaveAcesso, u.ativo}, marca);
  return Conferencia::Confere;
}

std::optional<bool> VerificadorLogin::CalcularUmaVez(const std::string& chave, const std::string& ip,
                                                     PoolVerificacao& hashes, const std::function<bool()>& calculo) {
  std::promise<std::optional<bool>> promessa;
  std::shared_future<std::optional<bool>> resultado;  // another request's hash of the same
  std::shared_future<std::optional<bool>> proprio;    // this request's own
  {
    std::unique_lock lock(mutex_);
    if (const auto it = emCurso_.find(chave); it != emCurso_.end()) {
      resultado = it->second;
    } else {
      // Known before the address's turn comes: the same credential asked
      // meanwhile waits for this one's result.
      proprio = promessa.get_future().share();
      emCurso_.emplace(chave, proprio);
      if (!TomarVezDoEndereco(lock, ip)) {
        emCurso_.erase(chave);
        promessa.set_value(std::nullopt);
        return std::nullopt;
      }
    }
  }
  if (!proprio.valid()) return resultado.get();
  try {
    promessa.set_value(hashes.Executar(calculo));
  } catch (...) {
    promessa.set_exception(std::current_exception());
  }
  {
    std::lock_guard lock(mutex_);
    emCurso_.erase(chave);
    DevolverVezDoEndereco(ip);
  }
  return proprio.get();
}

// One hash at a time per address: one client guessing fast holds one place
// of the pool, not all of them. Two users behind one router logging in at
// the same moment: the second waits for the first's hash, on its worker;
// beyond that one, a try from the address is told the server is busy.
bool VerificadorLogin::TomarVezDoEndereco(std::unique_lock<std::mutex>& lock, const std::string& ip) {
  if (ip.empty()) return true;
  VezEndereco& vez = enderecos_[ip];
  if (vez.calculando) {
    if (vez.esperando >= kEsperasPorEndereco) return false;
    ++vez.esperando;
    // The entry stays while someone waits for it, so `vez` stays valid.
    enderecoLivre_.wait(lock, [&vez] { return !vez.calculando; });
    --vez.esperando;
  }
  vez.calculando = true;
  return true;
}

void VerificadorLogin::DevolverVezDoEndereco(const std::string& ip) {
  if (ip.empty()) return;
  const auto it = enderecos_.find(ip);
  if (it == enderecos_.end()) return;
  it->second.calculando = false;
  if (it->second.esperando == 0) {
    enderecos_.erase(it);
  } else {
    enderecoLivre_.notify_all();
  }
}

VerificadorLogin::Conferencia VerificadorLogin::ConferirFicticio(const std::string& nome, const std::string& digest,
                                                                const std::string& ip) {
  // Remembered like a wrong password of a user, so that a repeated guess
  // answers as fast for a name that exists as for one that does not.
  const std::string chave = ChaveCache(conhecidas_.MarcaCredencial(0, std::string(kSemUsuario) + nome, digest), ip);
  if (Lembrada(recusados_, chave)) return Conferencia::NaoConfere;
  const std::optional<bool> feita = CalcularUmaVez(chave, ip, hashes_, [&] {
    (void)core::VerificarChaveAcesso(HashFicticio(), digest);
    return false;
  });
  if (!feita) return Conferencia::Ocupado;
  Lembrar(recusados_, chave);
  return Conferencia::NaoConfere;
}

VerificadorLogin::Resultado VerificadorLogin::Verificar(core::RequestContext& ctx, const std::string& usuario,
                                                       const std::string& senha, const std::string& ip,
                                                       bool jaEsperou) {
  const std::string nome = ChaveUsuarioLogin(usuario);
  const std::string digest = criptografia_.Criptografar(senha);
  const LimitadorLogin::Decisao decisao = limitador_.Consultar(ip, nome, jaEsperou);
  if (!decisao.permitido) {
    // A password this address proved a moment ago is no guess: its client
    // goes on working while its own failures hold the address back.
    if (std::optional<Resultado> daqui = VerificadaDaqui(ctx, nome, digest, ip)) return std::move(*daqui);
    return {ResultadoLogin::Limitado, 0, decisao.tentarApos};
  }
  // The address's own failures do not hold it back: a password known right
  // passes now, whatever guesses at the name come from elsewhere.
  std::optional<UsuarioLogin> u;
  std::string marca;
  bool contada = false;
  switch (ConferirConhecida(ctx, nome, digest, u, marca)) {
    case CredenciaisConhecidas::Resultado::Confere:
      // This address proved the password too (VerificadaDaqui).
      LembrarVerificada(ChaveCache(marca, ip));
      return Aceito(*u, u->chaveAcesso);
    case CredenciaisConhecidas::Resultado::NaoConfere:
      // Wrong: counted now, before any delay or refusal for room that its
      // client might not wait for. A try run again after its delay was
      // counted the first time.
      if (!jaEsperou) limitador_.RegistrarFalha(ip, nome);
      contada = true;
      break;
    case CredenciaisConhecidas::Resultado::Ausente: break;
  }
  // Otherwise it is answered as any other try: after the name's delay, by
  // the hash, so that it tells no more than a try at any other name.
  if (decisao.atraso.count() > 0) {
    if (std::optional<Resultado> daqui = VerificadaDaqui(ctx, nome, digest, ip)) return std::move(*daqui);
    return {ResultadoLogin::Adiado, 0, {}, decisao.atraso};
  }
  bool lembrada = false;
  const Resultado r = Checar(ctx, nome, digest, ip, lembrada);
  if (r.resultado == ResultadoLogin::Valido) {
    // Only a password checked now clears the name's failures: the logins
    // of a busy client from memory must not give a guesser new free tries.
    if (!lembrada) limitador_.RegistrarSucesso(ip, nome);
  } else if (r.resultado != ResultadoLogin::Ocupado && !contada) {
    limitador_.RegistrarFalha(ip, nome);
  }
  return r;
}

CredenciaisConhecidas::Resultado VerificadorLogin::ConferirConhecida(core::RequestContext& ctx, const std::string& nome,
                                                                     const std::string& digest,
                                                                     std::optional<UsuarioLogin>& u,
                                                                     std::string& marca) {
  if (!core::UTF8Valido(nome)) return CredenciaisConhecidas::Resultado::Ausente;
  u = Usuario(ctx, nome);
  if (!u || u->chave <= 0 || !core::EHashChaveAcesso(u->chaveAcesso)) return CredenciaisConhecidas::Resultado::Ausente;
  marca = conhecidas_.MarcaCredencial(u->chave, u->chaveAcesso, digest);
  return conhecidas_.Conferir(nome, {u->chave, u->chaveAcesso, u->ativo}, marca);
}

std::optional<VerificadorLogin::Resultado> VerificadorLogin::VerificadaDaqui(core::RequestContext& ctx,
                                                                             const std::string& nome,
                                                                             const std::string& digest,
                                                                             const std::string& ip) {
  if (!core::UTF8Valido(nome)) return std::nullopt;
  const std::optional<UsuarioLogin> u = Usuario(ctx, nome);
  if (!u || u->chave <= 0 || !u->ativo || !core::EHashChaveAcesso(u->chaveAcesso)) return std::nullopt;
  const std::string marca = conhecidas_.MarcaCredencial(u->chave, u->chaveAcesso, digest);
  if (!Lembrada(verificados_, ChaveCache(marca, ip))) return std::nullopt;
  return Aceito(*u, u->chaveAcesso);
}

VerificadorLogin::Resultado VerificadorLogin::Aceito(const UsuarioLogin& u, std::string_view armazenado) {
  Resultado r{ResultadoLogin::Valido, u.chave};
  r.credencial = CredencialUsuario(u.nome, armazenado);
  r.controleTotal = u.controleTotal;
  return r;
}

// The password checked, every refusal costing what a wrong password costs.
VerificadorLogin::Resultado VerificadorLogin::Checar(core::RequestContext& ctx, const std::string& nome,
                                                     const std::string& digest, const std::string& ip,
                                                     bool& lembrada) {
  const Resultado ocupado{ResultadoLogin::Ocupado, 0, std::chrono::seconds(1)};
  // A name the users table could not even hold (the engine refuses to
  // compare malformed text) is no user.
  const std::optional<UsuarioLogin> u = core::UTF8Valido(nome) ? Usuario(ctx, nome) : std::nullopt;
  // The service identity (and any key below 1) never logs in over HTTP.
  if (!u || u->chave <= 0) {
    return ConferirFicticio(nome, digest, ip) == Conferencia::Ocupado ? ocupado : Resultado{ResultadoLogin::Desconhecido, 0};
  }
  std::string armazenado;
  const Conferencia conferencia = DigestConfere(ctx, nome, *u, digest, ip, armazenado);
  lembrada = conferencia == Conferencia::Lembrada;
  if (conferencia == Conferencia::Ocupado) return ocupado;
  if (conferencia == Conferencia::NaoConfere) return {ResultadoLogin::SenhaInvalida, u->chave};
  if (!u->ativo) return {ResultadoLogin::Inativo, u->chave};
  return Aceito(*u, armazenado);
}

VerificadorLogin::Resultado VerificadorLogin::Confirmar(core::RequestContext& ctx, const std::string& usuario,
                                                        int chave, const std::string& credencial) {
  const std::string nome = ChaveUsuarioLogin(usuario);
  const std::optional<UsuarioLogin> u = core::UTF8Valido(nome) ? Usuario(ctx, nome) : std::nullopt;
  if (!u || u->chave != chave || u->chave <= 0) return {ResultadoLogin::Desconhecido, 0};
  if (!u->ativo) return {ResultadoLogin::Inativo, u->chave};
  Resultado r = Aceito(*u, u->chaveAcesso);
  // A session opened with a password or a name the row no longer holds
  // (a log-in that was checking the old one while the change committed).
  if (r.credencial != credencial) return {ResultadoLogin::CredencialAlterada, u->chave};
  return r;
}

VerificadorLogin::Resultado VerificadorLogin::ConferirSenhaAtual(const std::string& usuario, const std::string& ip,
                                                                 const std::string& armazenado,
                                                                 const std::string& digest) {
  const std::string nome = ChaveUsuarioLogin(usuario);
  // The name's delay from other addresses is a log-in's wait on the
  // listener's timer, which a method cannot take: only this address's own
  // failures hold the change back, as they hold its log-ins.
  const LimitadorLogin::Decisao decisao = limitador_.Consultar(ip, nome, true);
  if (!decisao.permitido) return {ResultadoLogin::Limitado, 0, decisao.tentarApos};
  if (!core::VerificarChaveAcesso(armazenado, digest)) {
    limitador_.RegistrarFalha(ip, nome);
    return {ResultadoLogin::SenhaInvalida, 0};
  }
  limitador_.RegistrarSucesso(ip, nome);
  return {ResultadoLogin::Valido, 0};
}

bool VerificadorLogin::Administra(core::RequestContext& ctx, const std::string& usuario) {
  const std::string nome = ChaveUsuarioLogin(usuario);
  if (!core::UTF8Valido(nome)) return false;
  const std::optional<UsuarioLogin> u = Usuario(ctx, nome);
  return u && AdministraServidor(*u);
}

void VerificadorLogin::LimparCache() {
  std::unique_lock escrita(memoria_);
  verificados_.clear();
  esquecimentos_.fetch_add(1, std::memory_order_relaxed);
  recusados_.clear();
  linhas_.clear();
  conhecidas_.Limpar();
}

}  // namespace kvt::server::http
