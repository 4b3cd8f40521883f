// One user per name as a person reads it, over HTTP, as the master and as
// a total-control user: the generic insert and the rename by generic
// update store the name in NFC with its blanks trimmed and joined, refuse
// a name with a control or invisible character, and refuse a second user
// of a name read alike (case, blanks of any kind, full-width letters, a
// decomposed accent) with a sentence naming the user who has it; a log-in
// finds the user by the same reading; inserts of one new name released
// together leave one user, on a new database and on one upgraded with
// older users of one name, which the upgrade lists and keeps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress/progresso.h"
#include "core/schema/atualizador.h"
#include "core/schema/schema_scripts.h"
#include "core/system_tables/nome_usuario.h"
#include "core/tables/alteracoes_tabelas.h"
#include "testing/rest/cliente_rest.h"
#include "testing/rest/corrida_rest.h"
#include "testing/rest/dados_genericos_rest.h"
#include "testing/rest/servidor_real.h"
#include "testing/usuarios_teste.h"

namespace kvt::server {
namespace {

using teste::RespostaRest;

constexpr int kRodadasNomeUnico = 30;
constexpr int kRodadasNomeParecido = 15;
constexpr const char* kSenhaAdministrador = "senha do administrador";

class UsuarioNomeUnicoTest : public teste::TesteServidorReal {
 protected:
  struct Escritor {
    std::string usuario;
    std::string senha;
  };

  void SetUp() override {
    TesteServidorReal::SetUp();
    CriarUsuarioComum("comum");
    Executar("INSERT INTO TGRUPOSPERMISSOES (TDESCRICAO, LCONTROLE_TOTAL) VALUES ('Total', 'T')");
    Executar(teste::SqlInserirUsuario("admin", "LATIVO, NCHGRUPOPERMISSOES",
                                      "'T', (SELECT MAX(CHAVE) FROM TGRUPOSPERMISSOES)"));
    DefinirSenha(Chave("admin"), kSenhaAdministrador);
    administrador_ = std::make_unique<teste::ClienteRest>(Porta(), "admin", kSenhaAdministrador);
  }

  // The master, and a user of a total-control group: who may write users.
  std::vector<teste::ClienteRest*> Escritores() { return {&rest(), administrador_.get()}; }

  void Executar(const std::string& sql) { pool().Acquire()->Execute(sql); }
  std::int64_t Inteiro(const std::string& sql) { return pool().Acquire()->ScalarInteger(sql); }
  std::string Texto(const std::string& sql) { return pool().Acquire()->ScalarText(sql); }
  // The user of that name as a person reads it (the oldest when older rows repeat it).
  int Chave(const std::string& nome) {
    return static_cast<int>(Inteiro("SELECT FIRST 1 CHAVE FROM TUSUARIOS WHERE TNOME_NORMAL = '" +
                                    core::NomeUsuarioComparado(nome) + "' ORDER BY CHAVE"));
  }
  std::int64_t ComONome(const std::string& nome) {
    return Inteiro("SELECT COUNT(*) FROM TUSUARIOS WHERE TNOME_NORMAL = '" + core::NomeUsuarioComparado(nome) + "'");
  }
  std::int64_t Usuarios() { return Inteiro("SELECT COUNT(*) FROM TUSUARIOS"); }
  static RespostaRest InserirUsuario(teste::ClienteRest& cliente, const std::string& nome) {
    return teste::InserirRest(cliente, "TBD_Usuario", {{"TDESCRICAO", nome}, {"LATIVO", "T"}});
  }
  // The refusal of a name the user `dono` (key `chave`) has, whatever it was sent as.
  static void ExpectRecusaDeNomeDe(const RespostaRest& r, const std::string& dono, int chave) {
    EXPECT_EQ(r.status, 500);
    EXPECT_TRUE(r.Erro().starts_with("O nome ")) << r.Erro();
    EXPECT_NE(r.Erro().find(" já é do usuário " + dono + " (código " + std::to_string(chave) +
                            "): dois usuários não podem ter nomes que se leem iguais"),
              std::string::npos)
        << r.Erro();
    teste::ExpectSemTextoDoMotor(r);
  }

  // Two or eight clients insert one new name, each spelling it its own way
  // (`grafia` of the client and the round's number), released together:
  // one user results (`usuarios` counts those of the name), the others
  // are told who has it. An ordinary user may write no user at all.
  void InsercoesJuntas(const std::function<std::string(int, int)>& grafia,
                       const std::function<std::int64_t(const std::string&)>& usuarios, int rodadas) {
    struct Quem {
      std::string usuario;
      std::string senha;
      bool escreveUsuarios;
    };
    const Quem quem[] = {
        {kUsuario, kSenha, true},
        {"admin", kSenhaAdministrador, true},
        {"comum", kSenhaUsuarioComum, false},
    };
    int serie = 0;
    for (const int clientes : {2, 8}) {
      for (const Quem& q : quem) {
        SCOPED_TRACE(q.usuario + ", " + std::to_string(clientes) + " clients");
        teste::CorridaRest(
            Porta(), q.usuario, q.senha, clientes, rodadas, [&](int) { ++serie; },
            [&](int cliente, int) {
              return teste::ChamadaCorrida{
                  "TServerMethods",
                  "AcceptInserirDados",
                  {},
                  teste::DeltaRest("TBD_Usuario", {{"TDESCRICAO", grafia(cliente, serie)}, {"LATIVO", "T"}})};
            },
            [&](int rodada, const std::vector<RespostaRest>& respostas) {
              SCOPED_TRACE(rodada);
              EXPECT_EQ(usuarios(grafia(0, serie)), q.escreveUsuarios ? 1 : 0);
              EXPECT_EQ(teste::ContarStatus(respostas, 200), q.escreveUsuarios ? 1 : 0);
              for (const RespostaRest& r : respostas) {
                teste::ExpectSemTextoDoMotor(r);
                if (r.status == 200) continue;
                EXPECT_EQ(r.status, 500);
                const std::string esperado =
                    q.escreveUsuarios ? " já é do usuário " : "Somente o usuário mestre ou um usuário de grupo";
                EXPECT_NE(r.Erro().find(esperado), std::string::npos) << r.Erro();
              }
            });
      }
    }
  }

  // How each client spells the round's name: as it is, in capitals, with
  // blanks around, a no-break space, full-width letters.
  void InsercoesDeUmNomeNovoJuntas() {
    const std::string prefixo = "novo";
    const auto grafia = [&](int cliente, int serie) {
      const std::string numero = std::to_string(serie);
      switch (cliente % 5) {
        case 0: return prefixo + " " + numero;
        case 1: return "  " + prefixo + " " + numero + " ";
        case 2: return prefixo + "\u00a0" + numero;
        case 3: return "\uff2e\uff2f\uff36\uff2f " + numero;  // the prefix in full-width capitals
        default: return prefixo + "\u3000\u3000" + numero;
      }
    };
    InsercoesJuntas(
        grafia, [&](const std::string& nome) { return ComONome(nome); }, kRodadasNomeUnico);
  }

  // Each client spells the round's name in its own look-alike letters:
  // Latin, Cyrillic, full-width.
  void InsercoesDeNomesParecidosJuntas() {
    const auto grafia = [](int cliente, int serie) {
      const std::string numero = std::to_string(serie);
      switch (cliente % 4) {
        case 0: return "nova " + numero;
        case 1: return "n\u043eva " + numero;       // Cyrillic o
        case 2: return "n\u043ev\u0430 " + numero;  // Cyrillic o and a
        default: return "\uff2e\uff2f\uff36\uff21 " + numero;
      }
    };
    InsercoesJuntas(
        grafia, [&](const std::string& nome) { return ParecidosCom(nome); }, kRodadasNomeParecido);
  }

  // Users whose names look like this one.
  std::int64_t ParecidosCom(const std::string& nome) {
    return Inteiro("SELECT COUNT(*) FROM TUSUARIOS WHERE TNOME_ESQUELETO = '" +
                   core::NomeUsuarioParaGravar(nome).esqueleto + "'");
  }

  std::unique_ptr<teste::ClienteRest> administrador_;
};

// Beside each name, the spellings a person reads as that name: refused for
// a new user and for another user's rename, by everyone who writes users.
TEST_F(UsuarioNomeUnicoTest, NamesAPersonReadsAsOneAreOneUser) {
  for (const char* nome : {"rui silva", "Carla", "joão", "ana"}) ASSERT_EQ(InserirUsuario(rest(), nome).status, 200);
  struct Caso {
    std::string enviado;
    std::string dono;
  };
  const Caso casos[] = {
      {" rui silva", "rui silva"},
      {"rui silva  ", "rui silva"},
      {"rui\u00a0silva", "rui silva"},                                     // no-break space
      {"rui \u2003 silva", "rui silva"},                                   // em space among blanks
      {"\u3000rui\u3000silva", "rui silva"},                               // ideographic spaces
      {"\uff52\uff55\uff49 \uff53\uff49\uff4c\uff56\uff41", "rui silva"},  // full-width letters
      {"RUI SILVA", "rui silva"},
      {"CARLA", "Carla"},
      {"carla ", "Carla"},
      {"JOÃO", "joão"},
      {"joa\u0303o", "joão"},  // the tilde as a combining mark
      {"JOA\u0303O", "joão"},
      {"ANA", "ana"},
      {"\uff21\uff4e\uff41", "ana"},
  };
  const int comum = Chave("comum");
  for (teste::ClienteRest* escritor : Escritores()) {
    for (const Caso& c : casos) {
      SCOPED_TRACE("[" + c.enviado + "]");
      const std::int64_t antes = Usuarios();
      ExpectRecusaDeNomeDe(InserirUsuario(*escritor, c.enviado), c.dono, Chave(c.dono));
      ExpectRecusaDeNomeDe(teste::AtualizarRest(*escritor, "TBD_Usuario", comum, {{"TDESCRICAO", c.enviado}}), c.dono,
                           Chave(c.dono));
      EXPECT_EQ(Usuarios(), antes);
      EXPECT_EQ(ComONome(c.dono), 1);
      EXPECT_EQ(Texto("SELECT TDESCRICAO FROM TUSUARIOS WHERE CHAVE = " + std::to_string(comum)), "comum");
      // The check a client makes before it saves answers as the write does.
      EXPECT_EQ(escritor->Get("TServerMethods", "ValidarDescricaoRepetida", {"TUSUARIOS", "0", c.enviado, "TDESCRICAO"})
                    .CorpoOuErro(),
                "[false]");
    }
  }
  EXPECT_EQ(rest()
                .Get("TServerMethods", "ValidarDescricaoRepetida",
                     {"TUSUARIOS", std::to_string(Chave("ana")), "\uff21NA", "TDESCRICAO"})
                .CorpoOuErro(),
            "[true]");
  // A user may spell her own name otherwise; a new name is free.
  EXPECT_EQ(teste::AtualizarRest(rest(), "TBD_Usuario", Chave("ana"), {{"TDESCRICAO", " Ana "}}).status, 200);
  EXPECT_EQ(Texto("SELECT TDESCRICAO FROM TUSUARIOS WHERE CHAVE = " + std::to_string(Chave("ana"))), "Ana");
  EXPECT_EQ(InserirUsuario(*administrador_, "Anabela").status, 200);
  EXPECT_EQ(InserirUsuario(rest(), "rui silva filho").status, 200);
}

// A control, format or zero-width character, or one drawn as a blank, is
// no part of a name: the write is refused with a sentence naming the
// character, and nothing is written; so is a name of blanks only.
TEST_F(UsuarioNomeUnicoTest, ANameWithAnInvisibleCharacterIsRefused) {
  struct Caso {
    std::string enviado;
    std::string motivo;
  };
  const Caso casos[] = {
      {"rui\u200bsilva", "(U+200B, o 4º)"},  // zero-width space
      {"rui\tsilva", "(U+0009, o 4º)"},
      {"rui silva\n", "(U+000A, o 10º)"},
      {"\u200erui", "(U+200E, o 1º)"},      // left-to-right mark
      {"ana\u00adbela", "(U+00AD, o 4º)"},  // soft hyphen
      {"ana\u2060", "(U+2060, o 4º)"},      // word joiner
      {"an\ufeffa", "(U+FEFF, o 3º)"},
      {"ana\u202ebela", "(U+202E, o 4º)"},  // right-to-left override
      {"ana\u3164", "(U+3164, o 4º)"},      // Hangul filler, drawn as nothing
      // Drawn as a blank or as nothing, though Unicode counts them as symbols or letters.
      {"ana\u2800", "(U+2800, o 4º)"},  // Braille blank
      {"\u2800ana", "(U+2800, o 1º)"},
      {"an\u115fa", "(U+115F, o 3º)"},  // Hangul choseong filler
      {"ana\u1160", "(U+1160, o 4º)"},  // Hangul jungseong filler
      {"ana\uffa0", "(U+FFA0, o 4º)"},  // half-width Hangul filler
      {"b\u00adia", "(U+00AD, o 2º)"},  // soft hyphen
  };
  const int comum = Chave("comum");
  for (teste::ClienteRest* escritor : Escritores()) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.motivo);
      const std::int64_t antes = Usuarios();
      for (const RespostaRest& r :
           {InserirUsuario(*escritor, c.enviado),
            teste::AtualizarRest(*escritor, "TBD_Usuario", comum, {{"TDESCRICAO", c.enviado}})}) {
        EXPECT_EQ(r.status, 500);
        EXPECT_NE(r.Erro().find("tem um caractere de controle ou invisível " + c.motivo), std::string::npos)
            << r.Erro();
        teste::ExpectSemTextoDoMotor(r);
      }
      EXPECT_EQ(Usuarios(), antes);
    }
    const RespostaRest branco = InserirUsuario(*escritor, " \u00a0 ");
    EXPECT_EQ(branco.Erro(), "O nome do usuário não pode ficar em branco.");
  }
  EXPECT_EQ(Texto("SELECT TDESCRICAO FROM TUSUARIOS WHERE CHAVE = " + std::to_string(comum)), "comum");
}

// What is stored is the name as read; a log-in finds its user however the
// name is spelled, as long as a person reads it so.
TEST_F(UsuarioNomeUnicoTest, ANameIsStoredAsReadAndALogInFindsItTheSameWay) {
  ASSERT_EQ(InserirUsuario(*administrador_, "  Joa\u0303o \u00a0 Maria ").status, 200);
  const int joao = Chave("joão maria");
  EXPECT_EQ(Texto("SELECT TDESCRICAO FROM TUSUARIOS WHERE CHAVE = " + std::to_string(joao)), "João Maria");
  EXPECT_EQ(Texto("SELECT TNOME_NORMAL FROM TUSUARIOS WHERE CHAVE = " + std::to_string(joao)), "joão maria");
  DefinirSenha(joao, "senha do joão");
  for (const char* grafia : {"João Maria", "JOÃO MARIA", "joa\u0303o maria", " joão\u00a0maria",
                             "\uff2a\uff4f\u00e3\uff4f \uff2d\uff41\uff52\uff49\uff41", "joão  maria"}) {
    SCOPED_TRACE(grafia);
    teste::ClienteRest cliente(Porta(), grafia, "senha do joão");
    EXPECT_EQ(cliente.Get("TServerMethods", "VersaoServidor").status, 200);
  }
  // Controls: another name, and the right name with another password.
  EXPECT_EQ(teste::ClienteRest(Porta(), "joão mari", "senha do joão").Get("TServerMethods", "VersaoServidor").status,
            401);
  EXPECT_EQ(teste::ClienteRest(Porta(), "JOÃO MARIA", "outra").Get("TServerMethods", "VersaoServidor").status, 401);
}

TEST_F(UsuarioNomeUnicoTest, InsertsOfOneNewNameReleasedTogetherLeaveOneUser) { InsercoesDeUmNomeNovoJuntas(); }

// Beside "ana" and "bia", names a person reads as theirs: other cases,
// full-width letters, a leading blank, letters of other scripts drawn the
// same. Each is refused for a new user and for a rename, by everyone who
// writes users, naming the user who has it; an ordinary user writes no
// user at all. A name wholly in another script that looks like no user's
// is a name of its own.
TEST_F(UsuarioNomeUnicoTest, NamesThatLookAlikeAreOneUser) {
  for (const char* nome : {"ana", "bia"}) ASSERT_EQ(InserirUsuario(rest(), nome).status, 200);
  struct Caso {
    std::string enviado;
    std::string dono;
  };
  const Caso casos[] = {
      {"ANA", "ana"},      {"\uff41\uff4e\uff41", "ana"},  // full-width
      {" ana", "ana"},                                     // leading blank
      {"\u0430na", "ana"},                                 // Cyrillic a
      {"\u0391NA", "ana"},                                 // Greek capital alpha
      {"\u0410NA", "ana"},                                 // Cyrillic capital A
      {"b\u0456a", "bia"},                                 // Cyrillic i
      {"BI\u0410", "bia"},                                 // Cyrillic capital A
  };
  const int comum = Chave("comum");
  teste::ClienteRest ordinario(Porta(), "comum", kSenhaUsuarioComum);
  for (teste::ClienteRest* escritor : Escritores()) {
    for (const Caso& c : casos) {
      SCOPED_TRACE("[" + c.enviado + "]");
      const std::int64_t antes = Usuarios();
      ExpectRecusaDeNomeDe(InserirUsuario(*escritor, c.enviado), c.dono, Chave(c.dono));
      ExpectRecusaDeNomeDe(teste::AtualizarRest(*escritor, "TBD_Usuario", comum, {{"TDESCRICAO", c.enviado}}), c.dono,
                           Chave(c.dono));
      EXPECT_EQ(escritor->Get("TServerMethods", "ValidarDescricaoRepetida", {"TUSUARIOS", "0", c.enviado, "TDESCRICAO"})
                    .CorpoOuErro(),
                "[false]");
      const RespostaRest semDireito = InserirUsuario(ordinario, c.enviado);
      EXPECT_EQ(semDireito.status, 500);
      teste::ExpectSemTextoDoMotor(semDireito);
      EXPECT_EQ(Usuarios(), antes);
      EXPECT_EQ(ParecidosCom(c.dono), 1);
      EXPECT_EQ(Texto("SELECT TDESCRICAO FROM TUSUARIOS WHERE CHAVE = " + std::to_string(comum)), "comum");
    }
  }
  // Names of their own: wholly Cyrillic, Greek or Japanese, and a longer Latin one.
  for (const char* nome : {"\u0438\u0432\u0430", "\u03c0\u03b1\u03bd", "\u6771\u4eac", "anabela"}) {
    SCOPED_TRACE(nome);
    ASSERT_EQ(InserirUsuario(*administrador_, nome).status, 200);
  }
  const int iva = Chave("\u0418\u0412\u0410");
  DefinirSenha(iva, "senha da iva");
  EXPECT_EQ(
      teste::ClienteRest(Porta(), "\u0418\u0412\u0410", "senha da iva").Get("TServerMethods", "VersaoServidor").status,
      200);
}

TEST_F(UsuarioNomeUnicoTest, InsertsOfLookAlikeNamesReleasedTogetherLeaveOneUser) { InsercoesDeNomesParecidosJuntas(); }

// A name written beside the server, by a statement, comes with the forms
// the server compares it by, or the database refuses it and nothing
// changes; written with them, the user logs in by any spelling of the new
// name, and no other user can take it.
TEST_F(UsuarioNomeUnicoTest, ANameWrittenBesideTheServerKeepsItsFold) {
  ASSERT_EQ(InserirUsuario(rest(), "ana").status, 200);
  const int ana = Chave("ana");
  DefinirSenha(ana, "senha da ana");
  const std::string onde = " WHERE CHAVE = " + std::to_string(ana);
  const std::int64_t antes = Usuarios();
  const std::string semFormas[] = {
      "UPDATE TUSUARIOS SET TDESCRICAO = 'Stra\u00dfe'" + onde,
      "UPDATE TUSUARIOS SET TDESCRICAO = 'Stra\u00dfe', TNOME_NORMAL = 'stra\u00dfe'" + onde,
      "UPDATE TUSUARIOS SET TDESCRICAO = 'ANA'" + onde,
      "INSERT INTO TUSUARIOS (TDESCRICAO, LATIVO) VALUES ('STRASSE', 'T')",
      "INSERT INTO TUSUARIOS (TDESCRICAO, TNOME_NORMAL, LATIVO) VALUES ('STRASSE', 'strasse', 'T')",
  };
  for (const std::string& sql : semFormas) {
    SCOPED_TRACE(sql);
    try {
      Executar(sql);
      ADD_FAILURE() << "written";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("O nome de um usuário só é gravado com as formas"), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(Texto("SELECT TDESCRICAO || '/' || TNOME_NORMAL FROM TUSUARIOS" + onde), "ana/ana");
    EXPECT_EQ(Usuarios(), antes);
  }
  core::NotificarAlteracao("TUSUARIOS");
  EXPECT_EQ(teste::ClienteRest(Porta(), "ANA", "senha da ana").Get("TServerMethods", "VersaoServidor").status, 200);

  // Renamed with its forms: any spelling of the new name logs in; the old
  // one is no one's; the new one is refused to another user.
  Executar("UPDATE TUSUARIOS SET " + teste::SqlNomeUsuario("Stra\u00dfe") + onde);
  core::NotificarAlteracao("TUSUARIOS");
  for (const char* grafia : {"Stra\u00dfe", "STRASSE", "strasse"}) {
    SCOPED_TRACE(grafia);
    EXPECT_EQ(teste::ClienteRest(Porta(), grafia, "senha da ana").Get("TServerMethods", "VersaoServidor").status, 200);
  }
  EXPECT_EQ(teste::ClienteRest(Porta(), "ana", "senha da ana").Get("TServerMethods", "VersaoServidor").status, 401);
  for (teste::ClienteRest* escritor : Escritores()) {
    ExpectRecusaDeNomeDe(InserirUsuario(*escritor, "STRASSE"), "Stra\u00dfe", ana);
  }
  // A decomposed name written so is the composed one.
  Executar("UPDATE TUSUARIOS SET " + teste::SqlNomeUsuario("joa\u0303o") + onde);
  core::NotificarAlteracao("TUSUARIOS");
  EXPECT_EQ(teste::ClienteRest(Porta(), "jo\u00e3o", "senha da ana").Get("TServerMethods", "VersaoServidor").status,
            200);
  ExpectRecusaDeNomeDe(InserirUsuario(*administrador_, "JO\u00c3O"), "joa\u0303o", ana);
  EXPECT_EQ(Usuarios(), antes);
}

// Forms stored by another Unicode library than this server's (a fold
// without "ß", a skeleton without Cyrillic look-alikes) are folded again at
// the start: the user logs in by her name as this server reads it, and a
// user that a stale form let in beside her is listed as the upgrade lists
// repeats, under the rule it breaks, marked, and left aside by the
// indexes; the next start finds nothing to do.
TEST_F(UsuarioNomeUnicoTest, TheStartFoldsStoredNamesAgainAndListsTheRepeatsItFinds) {
  Executar(teste::SqlInserirUsuario("Stra\u00dfe", "LATIVO", "'T'"));
  const int antiga = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TUSUARIOS"));
  // As a library that did not fold "ß" would have stored it.
  Executar("UPDATE TUSUARIOS SET TNOME_NORMAL = 'stra\u00dfe', TNOME_ESQUELETO = 'stra\u00dfe' WHERE CHAVE = " +
           std::to_string(antiga));
  DefinirSenha(antiga, "senha da antiga");
  // The stale fold lets a second user of the name in.
  ASSERT_EQ(InserirUsuario(rest(), "STRASSE").status, 200);
  const int nova = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TUSUARIOS"));
  DefinirSenha(nova, "senha da nova");
  // And a skeleton stored by a library that did not know Cyrillic "а" for "a"
  // lets "ana" in beside "аna".
  Executar(teste::SqlInserirUsuario("\u0430na", "LATIVO", "'T'"));
  const int cirilica = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TUSUARIOS"));
  Executar("UPDATE TUSUARIOS SET TNOME_ESQUELETO = '\u0430na' WHERE CHAVE = " + std::to_string(cirilica));
  ASSERT_EQ(InserirUsuario(rest(), "ana").status, 200);
  const int latina = static_cast<int>(Inteiro("SELECT MAX(CHAVE) FROM TUSUARIOS"));

  core::Progresso progresso;
  core::ResultadoAtualizacao r;
  {
    const auto conexao = pool().Acquire();
    r = core::AtualizarBancoDados(*conexao, "teste", progresso);
  }
  ASSERT_TRUE(r.sucesso) << r.erro;
  EXPECT_NE(r.avisoRepetidos.find("1 valor em IUSUARIOS_NOME_NORMAL"), std::string::npos) << r.avisoRepetidos;
  EXPECT_NE(r.avisoRepetidos.find("1 valor em IUSUARIOS_NOME_ESQUELETO"), std::string::npos) << r.avisoRepetidos;
  EXPECT_EQ(Texto("SELECT TCHAVES FROM TREPETIDOS_ATUALIZACAO WHERE TINDICE = 'IUSUARIOS_NOME_ESQUELETO' AND "
                  "TVALOR = 'ana'"),
            std::to_string(cirilica) + ", " + std::to_string(latina));
  EXPECT_EQ(Texto("SELECT TNOME_NORMAL FROM TUSUARIOS WHERE CHAVE = " + std::to_string(antiga)), "strasse");
  EXPECT_EQ(Texto("SELECT TCHAVES FROM TREPETIDOS_ATUALIZACAO WHERE TINDICE = 'IUSUARIOS_NOME_NORMAL' AND "
                  "TVALOR = 'strasse'"),
            std::to_string(antiga) + ", " + std::to_string(nova));
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TUSUARIOS WHERE NCHREPETIDO_ATUALIZACAO IS NOT NULL AND CHAVE IN (" +
                    std::to_string(nova) + ", " + std::to_string(latina) + ")"),
            2);
  ExpectRecusaDeNomeDe(InserirUsuario(*administrador_, "\u0391NA"), "\u0430na", cirilica);
  core::NotificarAlteracao("TUSUARIOS");
  // The oldest user of the name is the one a log-in finds.
  EXPECT_EQ(teste::ClienteRest(Porta(), "strasse", "senha da antiga").Get("TServerMethods", "VersaoServidor").status,
            200);
  for (teste::ClienteRest* escritor : Escritores()) {
    ExpectRecusaDeNomeDe(InserirUsuario(*escritor, "Strasse"), "Stra\u00dfe", antiga);
  }
  // Nothing more to fold or list.
  const std::int64_t listados = Inteiro("SELECT COUNT(*) FROM TREPETIDOS_ATUALIZACAO");
  {
    const auto conexao = pool().Acquire();
    r = core::AtualizarBancoDados(*conexao, "teste", progresso);
  }
  ASSERT_TRUE(r.sucesso) << r.erro;
  EXPECT_EQ(r.avisoRepetidos, "");
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM TREPETIDOS_ATUALIZACAO"), listados);
}

// The keys the upgrade's fixture gives the older users.
constexpr int kRuiSilva = 50;
constexpr int kRuiSilvaMaiusculas = 51;
constexpr int kRuiSilvaSemQuebra = 52;
constexpr int kAna = 53;
constexpr int kAnaInvisivel = 54;

// A database upgraded from before the rule, whose older users repeat names
// as a person reads them (two of them even by case and trailing blanks).
class UsuariosRepetidosAntigosTest : public UsuarioNomeUnicoTest {
 protected:
  teste::TestSchema Schema() const override {
    return {"usuarios-repetidos-antigos", [](core::db::Connection& conexao) {
              std::vector<core::SchemaScript> anteriores;
              for (const core::SchemaScript& s : core::SchemaScripts()) {
                if (s.fileName.find("iusuarios_nome_unico") != std::string_view::npos) break;
                anteriores.push_back(s);
              }
              core::Progresso progresso;
              core::ResultadoAtualizacao r = core::AtualizarBancoDados(conexao, "teste", progresso, anteriores);
              if (!r.sucesso) throw std::runtime_error(r.erro);
              conexao.StartTransaction();
              for (const auto& [chave, nome] :
                   std::vector<std::pair<int, std::string>>{{kRuiSilva, "rui silva"},
                                                            {kRuiSilvaMaiusculas, "RUI SILVA "},
                                                            {kRuiSilvaSemQuebra, "rui\u00a0silva"},
                                                            {kAna, "ana"},
                                                            {kAnaInvisivel, "ana\u200b"},
                                                            {55, "bia"}}) {
                core::Parametros p;
                p.ParamByName("CHAVE").SetInteger(chave);
                p.ParamByName("NOME").SetText(nome);
                conexao.Execute("INSERT INTO TUSUARIOS (CHAVE, TDESCRICAO, LATIVO) VALUES (:CHAVE, :NOME, 'T')", &p);
              }
              conexao.Commit();
              // The users the tests add come after them, as the generator gives keys.
              conexao.Execute("SET GENERATOR GNUSUARIOS TO 100");
              r = core::AtualizarBancoDados(conexao, "teste", progresso);
              if (!r.sucesso) throw std::runtime_error(r.erro);
              if (r.avisoRepetidos.find("2 valores em IUSUARIOS_NOME_NORMAL") == std::string::npos) {
                throw std::runtime_error("A atualização não avisou dos nomes repetidos: " + r.avisoRepetidos);
              }
            }};
  }
  std::int64_t Isento(int chave) {
    return Inteiro("SELECT COUNT(*) FROM TUSUARIOS WHERE NCHREPETIDO_ATUALIZACAO IS NOT NULL AND CHAVE = " +
                   std::to_string(chave));
  }
};

// The upgrade lists the older users whose names read alike and keeps them;
// the unique index is there from the start, leaving aside only those rows
// while they keep their names; every door still refuses a new one.
TEST_F(UsuariosRepetidosAntigosTest, TheUpgradeListsOlderRepeatsAndGuardsEveryNewName) {
  EXPECT_EQ(Texto("SELECT TCHAVES FROM TREPETIDOS_ATUALIZACAO WHERE TINDICE = 'IUSUARIOS_NOME_NORMAL' AND "
                  "TVALOR = 'rui silva'"),
            "50, 51, 52");
  EXPECT_EQ(Texto("SELECT TCHAVES FROM TREPETIDOS_ATUALIZACAO WHERE TINDICE = 'IUSUARIOS_NOME_NORMAL' AND "
                  "TVALOR = 'ana'"),
            "53, 54");
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IUSUARIOS_NOME_NORMAL'"), 1);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IUSUARIOS_NOME_UNICO'"), 0);
  for (const int chave : {kRuiSilvaMaiusculas, kRuiSilvaSemQuebra, kAnaInvisivel}) EXPECT_EQ(Isento(chave), 1);
  for (const int chave : {kRuiSilva, kAna, 55}) EXPECT_EQ(Isento(chave), 0);
  // The rows keep the names they had; the oldest of each name logs in.
  EXPECT_EQ(Texto("SELECT TDESCRICAO FROM TUSUARIOS WHERE CHAVE = 51"), "RUI SILVA ");
  DefinirSenha(kRuiSilva, "senha do rui");
  EXPECT_EQ(teste::ClienteRest(Porta(), "Rui Silva", "senha do rui").Get("TServerMethods", "VersaoServidor").status,
            200);

  for (teste::ClienteRest* escritor : Escritores()) {
    ExpectRecusaDeNomeDe(InserirUsuario(*escritor, "Rui\u00a0Silva"), "rui silva", kRuiSilva);
    ExpectRecusaDeNomeDe(teste::AtualizarRest(*escritor, "TBD_Usuario", 55, {{"TDESCRICAO", "ANA"}}), "ana", kAna);
  }
  // Settling: a listed row renamed leaves the exemption; the name it left
  // stays guarded by the rows that still have it.
  ASSERT_EQ(teste::AtualizarRest(rest(), "TBD_Usuario", kRuiSilvaSemQuebra, {{"TDESCRICAO", "rui silva 2"}}).status,
            200);
  EXPECT_EQ(Isento(kRuiSilvaSemQuebra), 0);
  ASSERT_EQ(teste::AtualizarRest(rest(), "TBD_Usuario", kAna, {{"TDESCRICAO", "ana paula"}}).status, 200);
  ExpectRecusaDeNomeDe(InserirUsuario(*administrador_, "ana"), "ana\u200b", kAnaInvisivel);
  // A listed row changed in anything but its name stays listed; no write sets the mark.
  ASSERT_EQ(teste::AtualizarRest(rest(), "TBD_Usuario", kAnaInvisivel, {{"LATIVO", "F"}}).status, 200);
  EXPECT_EQ(Isento(kAnaInvisivel), 1);
  Executar("UPDATE TUSUARIOS SET NCHREPETIDO_ATUALIZACAO = 1 WHERE CHAVE = 55");
  EXPECT_EQ(Isento(55), 0);
  // Renamed beside the server, a name comes with the forms it is compared
  // by, or the database refuses it.
  EXPECT_THROW(Executar("UPDATE TUSUARIOS SET TDESCRICAO = 'Beatriz' WHERE CHAVE = 55"), std::exception);
  EXPECT_EQ(Texto("SELECT TDESCRICAO FROM TUSUARIOS WHERE CHAVE = 55"), "bia");
  Executar("UPDATE TUSUARIOS SET " + teste::SqlNomeUsuario("Beatriz") + " WHERE CHAVE = 55");
  EXPECT_EQ(Texto("SELECT TNOME_NORMAL FROM TUSUARIOS WHERE CHAVE = 55"), "beatriz");
  ExpectRecusaDeNomeDe(InserirUsuario(rest(), "BEATRIZ"), "Beatriz", 55);
}

TEST_F(UsuariosRepetidosAntigosTest, InsertsOfOneNewNameReleasedTogetherLeaveOneUser) { InsercoesDeUmNomeNovoJuntas(); }

}  // namespace
}  // namespace kvt::server
