// Attachments over HTTP: the row in TANEXOS and the "<key>.att" file in the
// attachments folder are written together or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/log/server_log.h"
#include "core/tables/tamanho_resposta.h"
#include "server/http/servidor_http.h"
#include "server/settings/configuracoes_globais.h"
#include "server/tests/api_teste.h"
#include "testing/espera.h"
#include "testing/pasta_ligada.h"
#include "testing/rest/cliente_http_teste.h"
#include "testing/test_database.h"

namespace kvt::server::testes {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// "ABCDEFGHI" in Base64, in two lines as clients split it.
constexpr const char kArquivo[] = "QUJDREVG\r\nR0hJ";
constexpr const char kArquivoGravado[] = "QUJDREVG\r\nR0hJ\r\n";
constexpr const char kIcone[] = "aWNvbmU=";

class ApiAnexosTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    pasta_ = teste::TestDatabases::Folder() /
             ("anexos-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(pasta_);
    UsarPasta(pasta_ / "Attachments");
    // The person the files are attached to.
    ctx().Conexao().Execute("INSERT INTO TENTIDADES (CHAVE, TDESCRICAO) VALUES (15, 'Dono dos anexos')");
  }
  void TearDown() override {
    core::DefinirTamanhoMaximoResposta(core::kTamanhoMaximoRespostaPadrao);
    DefinirINIWS(anterior_);
    fs::remove_all(pasta_);
    ApiTest::TearDown();
  }

  void UsarPasta(const fs::path& pasta) {
    TINIWS ini = anterior_;
    ini.PastaAnexos = pasta;
    DefinirINIWS(ini);
  }

  teste::RespostaRest Anexar(const std::string& nome, const std::string& corpo, const std::string& local = "1",
                             const std::string& registro = "15") {
    return rest().Post("TdmServerAnexos", "AnexarArquivoBase64", {nome, local, registro}, corpo);
  }
  static std::string Corpo(const std::string& arquivo, const std::string& icone) {
    return ordered_json::array({{{"Arquivo", arquivo}}, {{"Icone", icone}}}).dump();
  }
  std::string Buscar(int chave) {
    return rest().Get("TdmServerAnexos", "AnexoBase64", {std::to_string(chave)}).CorpoOuErro();
  }
  std::string Excluir(int chave) {
    return rest().Get("TdmServerAnexos", "ExcluirAnexo", {std::to_string(chave)}).CorpoOuErro();
  }
  int UltimaChave() { return static_cast<int>(Contar("SELECT COALESCE(MAX(CHAVE), 0) FROM TANEXOS")); }
  std::string ConteudoArquivo(int chave) {
    std::ifstream arquivo(pasta_ / "Attachments" / (std::to_string(chave) + ".att"), std::ios::binary);
    return {std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
  }
  // The files of the attachments folder, temporary ones included.
  std::vector<std::string> Arquivos() {
    std::vector<std::string> nomes;
    if (!fs::exists(pasta_ / "Attachments")) return nomes;
    for (const auto& entrada : fs::directory_iterator(pasta_ / "Attachments")) {
      nomes.push_back(entrada.path().filename().string());
    }
    return nomes;
  }

  fs::path pasta_;
  const TINIWS anterior_ = *INIWS();
};

TEST_F(ApiAnexosTest, AFileAttachedToARecordIsListedFetchedAndDeletedWhileItsFileStays) {
  EXPECT_EQ(Anexar("contrato.pdf", Corpo(kArquivo, kIcone)).CorpoOuErro(), "[true]");
  const int chave = UltimaChave();
  ASSERT_GT(chave, 0);
  EXPECT_EQ(ConteudoArquivo(chave), kArquivoGravado);
  EXPECT_EQ(Arquivos(), std::vector<std::string>{std::to_string(chave) + ".att"});
  // The company's documents are the server's alone, as its backups are.
  EXPECT_EQ(fs::status(pasta_ / "Attachments").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(pasta_ / "Attachments" / (std::to_string(chave) + ".att")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);

  // The place travels as a text, as clients send it.
  const ordered_json lista =
      ordered_json::parse(GetDados("TBD_Anexos.SQLListaAnexos", R"([{"LOCAL":["1",1,1],"REGISTRO":["15",1,2]}])"));
  const std::string texto = lista.dump();
  EXPECT_NE(texto.find("contrato.pdf"), std::string::npos) << texto;
  EXPECT_NE(texto.find(kIcone), std::string::npos) << texto;
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TANEXOS WHERE NLOCALANEXO = 1 AND NREGISTRO = 15 AND TDESCRICAO = "
                   "'contrato.pdf'"),
            1);

  EXPECT_EQ(Buscar(chave), ordered_json::array({kArquivoGravado}).dump());
  EXPECT_EQ(rest().Get("TdmServerAnexos", "GetAnexoBase64", {std::to_string(chave)}).CorpoOuErro(),
            ordered_json::array({kArquivoGravado}).dump());

  EXPECT_EQ(Excluir(chave), "[true]");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TANEXOS"), 0);
  EXPECT_EQ(ConteudoArquivo(chave), kArquivoGravado);
  // A deleted or unknown key is an error, not the answer of an empty file.
  const auto erroBusca = [&](int c) {
    return rest().Get("TdmServerAnexos", "AnexoBase64", {std::to_string(c)}).Erro();
  };
  EXPECT_EQ(erroBusca(chave), "O anexo " + std::to_string(chave) + " não foi encontrado.");
  EXPECT_EQ(Excluir(chave), "[false]");
  EXPECT_EQ(erroBusca(0), "O anexo 0 não foi encontrado.");
  EXPECT_EQ(Excluir(0), "[false]");
}

TEST_F(ApiAnexosTest, TheBodyIsTheFileAndTheIconInOrderOrTheFileAlone) {
  struct Caso {
    const char* corpo;
    const char* icone;  // as saved
  };
  const Caso casos[] = {
      {R"([{"Arquivo":"QUJD"},{"Icone":"aWNvbmU="}])", "aWNvbmU="},
      {R"({"Arquivo":"QUJD"})", ""},
      {R"([{"Arquivo":"QUJD"}])", ""},
      {R"([{"Arquivo":"QUJD"},{}])", ""},
      // The first pair, whatever its name.
      {R"([{"z":"QUJD","a":"não"},{"b":"aWNvbmU=","a":1}])", "aWNvbmU="},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.corpo);
    EXPECT_EQ(Anexar("a.txt", caso.corpo).CorpoOuErro(), "[true]");
    const int chave = UltimaChave();
    EXPECT_EQ(ConteudoArquivo(chave), "QUJD\r\n");
    EXPECT_EQ(
        ctx().Conexao().ScalarText("SELECT COALESCE(MICONE, '') FROM TANEXOS WHERE CHAVE = " + std::to_string(chave)),
        caso.icone);
  }
}

// Whatever the breaks a client sends, the file holds the lines each ended
// by CR LF, and fetching gives them so; a file left by others in another
// form (LF only, no last break) is fetched the same way. Long texts, as
// files are, cross every block boundary.
TEST_F(ApiAnexosTest, LinesAreKeptAndFetchedEachEndedByCrLf) {
  std::string longo;
  std::string longoGravado;
  for (int i = 0; i < 700; ++i) {
    const std::string linha =
        i % 2 ? "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0" : "NTY3ODkrLwAA";
    longo += linha + (i % 3 ? "\r\n" : "\n");
    longoGravado += linha + "\r\n";
  }
  // The last line without its break.
  longo += "QUJD";
  longoGravado += "QUJD\r\n";
  struct Caso {
    std::string enviado;
    std::string gravado;
  };
  const Caso casos[] = {
      {"QUJDREVG\r\nR0hJ\r\n", "QUJDREVG\r\nR0hJ\r\n"},
      {"QUJDREVG\nR0hJ", "QUJDREVG\r\nR0hJ\r\n"},
      {"QUJDREVG\rR0hJ\n", "QUJDREVG\r\nR0hJ\r\n"},
      {"QUJDREVG\n\nR0hJ\r\n", "QUJDREVG\r\n\r\nR0hJ\r\n"},
      {"QUJDREVGR0hJ", "QUJDREVGR0hJ\r\n"},
      {"", ""},
      {longo, longoGravado},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.enviado.substr(0, 40));
    ASSERT_EQ(Anexar("a.txt", Corpo(caso.enviado, "")).CorpoOuErro(), "[true]");
    const int chave = UltimaChave();
    EXPECT_EQ(ConteudoArquivo(chave), caso.gravado);
    EXPECT_EQ(Buscar(chave), ordered_json::array({caso.gravado}).dump());
  }

  // A file in another form, as another program may have left it.
  ASSERT_EQ(Anexar("b.txt", Corpo("QUJD", "")).CorpoOuErro(), "[true]");
  const int chave = UltimaChave();
  for (const auto& [noDisco, buscado] : {std::pair<std::string, std::string>{"QUJD\nRUZH", "QUJD\r\nRUZH\r\n"},
                                         {"QUJD\rRUZH\r", "QUJD\r\nRUZH\r\n"},
                                         {"QUJD\r\n\"ç\"\r\n", "QUJD\r\n\"ç\"\r\n"},
                                         {longo, longoGravado}}) {
    std::ofstream(pasta_ / "Attachments" / (std::to_string(chave) + ".att"), std::ios::binary | std::ios::trunc)
        << noDisco;
    EXPECT_EQ(Buscar(chave), ordered_json::array({buscado}).dump());
  }
}

TEST_F(ApiAnexosTest, BadInputIsRefusedWithItsMessageAndWritesNothing) {
  struct Caso {
    std::string corpo;
    std::string local;
    std::string erro;  // a part of the message
  };
  const Caso casos[] = {
      {"não é JSON", "1", "O corpo da requisição não é um JSON válido (linha 1, coluna 2): envie-o como texto JSON em UTF-8."},
      {R"("QUJD")", "1", "deve ser um objeto JSON ou um array de até 2 objetos JSON"},
      {R"([{"a":"QUJD"},{"b":""},{"c":""}])", "1", "deve ser um objeto JSON ou um array de até 2 objetos JSON"},
      {R"(["QUJD"])", "1", "deve ser um objeto JSON ou um array de até 2 objetos JSON"},
      {R"([{}])", "1", "O primeiro par do objeto do arquivo anexado deve trazer o seu texto em Base64."},
      {R"([{"a":12}])", "1", "O primeiro par do objeto do arquivo anexado deve trazer o seu texto em Base64."},
      {R"([{"a":"QUJD"},{"b":null}])", "1", "O primeiro par do objeto do ícone do anexo deve trazer"},
      {R"([{"a":"não é base64"}])", "1", "O texto do arquivo anexado não está em Base64."},
      {R"([{"a":"QUJ"}])", "1", "O texto do arquivo anexado não está em Base64."},
      {R"([{"a":"QQ==QUJD"}])", "1", "O texto do arquivo anexado não está em Base64."},
      {R"([{"a":"QUJD"},{"b":"aWNv*mU="}])", "1", "O texto do ícone do anexo não está em Base64."},
      {R"([{"a":"QUJD"}])", "um", "O argumento 2 ('um') não é um valor válido para o método."},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.corpo + " " + caso.local);
    const teste::RespostaRest r = Anexar("a.txt", caso.corpo, caso.local);
    EXPECT_EQ(r.status, 500);
    EXPECT_NE(r.Erro().find(caso.erro), std::string::npos) << r.corpo;
  }
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TANEXOS"), 0);
  EXPECT_TRUE(Arquivos().empty());
  // The server keeps serving.
  EXPECT_EQ(Anexar("a.txt", Corpo("QUJD", "")).CorpoOuErro(), "[true]");
}

// An attachment belongs to a record of one of the registers its place
// names: a record that is not there, or a place the system does not know,
// is refused before anything is written.
TEST_F(ApiAnexosTest, TheRecordAnAttachmentBelongsToMustExistInItsPlacesRegister) {
  for (const char* tabela :
       {"TFROTA", "TMULTAS", "TPACOTES_VIAGENS", "TVENDAS_PACOTES_VIAGENS", "TMODELOS_CONTRATO"}) {
    ctx().Conexao().Execute("INSERT INTO " + std::string(tabela) + " (CHAVE) VALUES (16)");
  }
  struct Caso {
    std::string local, registro;
    std::string erro;  // empty: attached
  };
  const Caso casos[] = {
      {"1", "15", ""},
      {"2", "16", ""},
      {"3", "16", ""},
      {"4", "16", ""},
      {"5", "16", ""},
      {"6", "16", ""},
      {"1", "16", "A pessoa 16 não foi encontrada."},
      {"1", "99999999", "A pessoa 99999999 não foi encontrada."},
      {"1", "0", "A pessoa 0 não foi encontrada."},
      {"1", "-1", "A pessoa -1 não foi encontrada."},
      {"2", "15", "O veículo 15 não foi encontrado."},
      {"3", "15", "A multa 15 não foi encontrada."},
      {"4", "15", "O pacote de viagem 15 não foi encontrado."},
      {"5", "15", "A venda de pacote de viagem 15 não foi encontrada."},
      {"6", "-1", "O modelo de contrato -1 não foi encontrado."},
      {"0", "15", "Local de anexo inválido: 0."},
      {"7", "15", "Local de anexo inválido: 7."},
      {"-1", "15", "Local de anexo inválido: -1."},
      {"99999999", "1", "Local de anexo inválido: 99999999."},
      {"2147483648", "15",
       "O argumento 2 ('2147483648') não é um valor válido para o método: o número está fora do intervalo de "
       "-2147483648 a 2147483647."},
      // A last segment left empty is a missing one: no record.
      {"1", "", "A pessoa 0 não foi encontrada."},
  };
  int anexados = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.local + "/" + caso.registro);
    const teste::RespostaRest r = Anexar("a.txt", Corpo(kArquivo, ""), caso.local, caso.registro);
    if (caso.erro.empty()) {
      EXPECT_EQ(r.CorpoOuErro(), "[true]");
      ++anexados;
      EXPECT_EQ(Contar("SELECT COUNT(*) FROM TANEXOS WHERE NLOCALANEXO = " + caso.local +
                       " AND NREGISTRO = " + caso.registro),
                1);
    } else {
      EXPECT_EQ(r.status, 500);
      EXPECT_EQ(r.Erro(), caso.erro);
    }
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM TANEXOS"), anexados);
    EXPECT_EQ(Arquivos().size(), static_cast<std::size_t>(anexados));
  }
}

// The register lists the name clients save the fetched file under: it is
// stored as a plain, safe file name.
TEST_F(ApiAnexosTest, NamesAreStoredAsSafeFileNames) {
  struct Caso {
    std::string enviado, gravado;
  } casos[] = {
      {"contrato.pdf", "contrato.pdf"},
      {"Relatório de março.xlsx", "Relatório de março.xlsx"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"..\\..\\boot.ini", "_.._boot.ini"},
      {"C:\\Windows\\a.txt", "C__Windows_a.txt"},
      {std::string("a\0b.txt", 7), "a_b.txt"},
      {"linha\r\nnova\t.txt", "linha__nova_.txt"},
      {"ru\x7f\xc2\x85ido.txt", "ru__ido.txt"},
      {"inv\xe1lido\xff.txt", "inv_lido_.txt"},
      {"a<b>c:d*e?f\"g|h.txt", "a_b_c_d_e_f_g_h.txt"},
      {"..", "anexo"},
      {" . ", "anexo"},
      {".oculto", "oculto"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.gravado);
    ASSERT_EQ(Anexar(caso.enviado, Corpo(kArquivo, "")).CorpoOuErro(), "[true]");
    const int chave = UltimaChave();
    EXPECT_EQ(ctx().Conexao().ScalarText("SELECT TDESCRICAO FROM TANEXOS WHERE CHAVE = " + std::to_string(chave)),
              caso.gravado);
    EXPECT_EQ(Buscar(chave), ordered_json::array({kArquivoGravado}).dump());
  }
  EXPECT_EQ(Arquivos().size(), std::size(casos));
}

// An attachments folder left open to all before the server narrowed it may
// hold links planted at the names the server writes and reads. None is
// followed: a link at a temporary name is passed over, one at an
// attachment's name is refused with its sentence and the row not saved, and
// one put in a saved attachment's place is not read, for every kind of user.
TEST_F(ApiAnexosTest, LinksPlantedInTheFolderAreNeitherWrittenNorReadThrough) {
  ASSERT_EQ(Anexar("primeiro.pdf", Corpo(kArquivo, "")).CorpoOuErro(), "[true]");
  const int primeiro = UltimaChave();
  const fs::path anexos = pasta_ / "Attachments";
  const fs::path fora = pasta_ / "fora.txt";
  std::ofstream(fora) << "de outra pessoa";
  fs::permissions(fora, fs::perms(0644));
  const auto conferirFora = [&] {
    std::ifstream in(fora, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "de outra pessoa");
    EXPECT_EQ(fs::status(fora).permissions(), fs::perms(0644));
  };
  // The keys the next rows will take, whichever they are.
  const auto plantar = [&](int de, const std::string& sufixo) {
    for (int chave = de + 1; chave <= de + 20; ++chave) {
      fs::create_symlink(fora, anexos / (std::to_string(chave) + sufixo));
    }
  };

  plantar(primeiro, ".att.tmp");
  ASSERT_EQ(Anexar("segundo.pdf", Corpo(kArquivo, "")).CorpoOuErro(), "[true]");
  const int segundo = UltimaChave();
  const fs::path arquivoSegundo = anexos / (std::to_string(segundo) + ".att");
  EXPECT_FALSE(fs::is_symlink(arquivoSegundo));
  EXPECT_EQ(ConteudoArquivo(segundo), kArquivoGravado);
  conferirFora();

  plantar(segundo, ".att");
  const teste::RespostaRest recusa = Anexar("terceiro.pdf", Corpo(kArquivo, ""));
  EXPECT_EQ(recusa.status, 500);
  EXPECT_TRUE(recusa.Erro().starts_with("O arquivo " + anexos.string() + "/")) << recusa.Erro();
  EXPECT_TRUE(
      recusa.Erro().ends_with(".att é um link simbólico: o kvtserver não grava através de links; remova-o da pasta."))
      << recusa.Erro();
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TANEXOS"), 2);
  conferirFora();

  fs::remove(arquivoSegundo);
  fs::create_symlink(fora, arquivoSegundo);
  CriarUsuarioComum("anexos");
  teste::ClienteRest comum(Porta(), "anexos", kSenhaUsuarioComum);
  for (teste::ClienteRest* cliente : {&rest(), &comum}) {
    const teste::RespostaRest r = cliente->Get("TdmServerAnexos", "AnexoBase64", {std::to_string(segundo)});
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.Erro(), "Não foi possível ler o arquivo do anexo no servidor.");
    EXPECT_EQ(r.corpo.find("de outra pessoa"), std::string::npos);
    EXPECT_EQ(cliente->Get("TdmServerAnexos", "AnexoBase64", {std::to_string(primeiro)}).CorpoOuErro(),
              ordered_json::array({kArquivoGravado}).dump());
  }
  conferirFora();
}

// A FIFO put at a saved attachment's name holds no request: the fetch is
// refused at once, for every kind of user, and the FIFO is named in the log.
// The attachments folder may be a link to an operator's disk of the
// server's own, which takes the files and keeps its mode; one to a folder
// others may write in takes nothing, the client told the attachment cannot
// be kept and the log naming the folder and where it leads.
TEST_F(ApiAnexosTest, OnlyPlainFilesAreReadAndOnlyFoldersOfTheServersOwnTakeTheFiles) {
  ASSERT_EQ(Anexar("primeiro.pdf", Corpo(kArquivo, "")).CorpoOuErro(), "[true]");
  const int chave = UltimaChave();
  const fs::path arquivo = pasta_ / "Attachments" / (std::to_string(chave) + ".att");
  fs::remove(arquivo);
  ASSERT_EQ(::mkfifo(arquivo.c_str(), 0600), 0);
  CriarUsuarioComum("anexos");
  teste::ClienteRest comum(Porta(), "anexos", kSenhaUsuarioComum);
  for (teste::ClienteRest* cliente : {&rest(), &comum}) {
    const teste::RespostaRest r = cliente->Get("TdmServerAnexos", "AnexoBase64", {std::to_string(chave)});
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.Erro(), "Não foi possível ler o arquivo do anexo no servidor.");
  }
  core::Log().Flush();
  const std::vector<core::LogLine> linhas = core::Log().LinesAfter(0);
  EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(), [&](const core::LogLine& l) {
    return l.text.find(arquivo.string() + " é um FIFO") != std::string::npos;
  }));

  for (const teste::DestinoLigado& caso : teste::kDestinosLigados) {
    SCOPED_TRACE(caso.nome);
    const fs::path link = pasta_ / ("link-" + std::string(caso.nome));
    const fs::path destino = teste::LigarPasta(link, pasta_, caso);
    UsarPasta(link);
    const std::uint64_t antes = core::Log().LastSequence();
    const teste::RespostaRest r = Anexar("contrato.pdf", Corpo(kArquivo, ""));
    EXPECT_EQ(fs::status(destino).permissions(), caso.modo);
    if (caso.aceito) {
      EXPECT_EQ(r.CorpoOuErro(), "[true]");
      EXPECT_TRUE(fs::exists(destino / (std::to_string(UltimaChave()) + ".att")));
      continue;
    }
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.Erro(), "Não foi possível criar a pasta de anexos no servidor.");
    EXPECT_TRUE(fs::is_empty(destino));
    core::Log().Flush();
    const std::vector<core::LogLine> depois = core::Log().LinesAfter(antes);
    EXPECT_TRUE(std::any_of(depois.begin(), depois.end(), [&](const core::LogLine& l) {
      return l.text.find("Outros usuários podem gravar na pasta " + link.string() + " (que leva a " + destino.string() +
                         ")") != std::string::npos;
    }));
  }
}

// An empty file is fetched as an empty text.
TEST_F(ApiAnexosTest, AnEmptyFileIsFetchedAsAnEmptyText) {
  ASSERT_EQ(Anexar("vazio.txt", Corpo("", "")).CorpoOuErro(), "[true]");
  EXPECT_EQ(Buscar(UltimaChave()), R"([""])");
}

TEST_F(ApiAnexosTest, ARowThatIsNotSavedLeavesNoFile) {
  const teste::RespostaRest r = Anexar(std::string(101, 'x'), Corpo(kArquivo, ""));
  EXPECT_NE(r.status, 200);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TANEXOS"), 0);
  EXPECT_TRUE(Arquivos().empty());
}

TEST_F(ApiAnexosTest, AFolderThatCannotBeCreatedIsReportedBeforeAnythingIsSaved) {
  fs::create_directories(pasta_);
  std::ofstream(pasta_ / "arquivo") << "não é uma pasta";
  UsarPasta(pasta_ / "arquivo" / "Attachments");
  const teste::RespostaRest r = Anexar("contrato.pdf", Corpo(kArquivo, kIcone));
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.Erro(), "Não foi possível criar a pasta de anexos no servidor.");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TANEXOS"), 0);
}

TEST_F(ApiAnexosTest, ARowWhoseFileIsGoneNamesTheFileQuoted) {
  ASSERT_EQ(Anexar("d'água.pdf", Corpo(kArquivo, "")).CorpoOuErro(), "[true]");
  const int chave = UltimaChave();
  fs::remove(pasta_ / "Attachments" / (std::to_string(chave) + ".att"));
  const teste::RespostaRest r = rest().Get("TdmServerAnexos", "AnexoBase64", {std::to_string(chave)});
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.Erro(), "O arquivo 'd''água.pdf' não foi encontrado no servidor.");
  EXPECT_EQ(rest().Get("TdmServerAnexos", "AnexoBase64", {"x"}).status, 500);
}

// A file far larger than the sockets' buffers goes out in chunks made from
// it as the client reads; an HTTP/1.0 client, which knows no chunks, gets it
// whole with its length; and clients that stop reading hold neither a worker
// nor, once they leave, their connection.
TEST_F(ApiAnexosTest, ALargeFileGoesOutInPiecesAndAClientThatStopsReadingHoldsNothing) {
  ASSERT_EQ(Anexar("grande.bin", Corpo(kArquivo, "")).CorpoOuErro(), "[true]");
  const int chave = UltimaChave();
  std::string linhas;
  while (linhas.size() < 24u * 1024u * 1024u) linhas += std::string(76, 'Q') + "\r\n";
  std::ofstream(pasta_ / "Attachments" / (std::to_string(chave) + ".att"), std::ios::binary | std::ios::trunc)
      << linhas;
  const std::string esperado = ordered_json::array({linhas}).dump();
  const std::string alvo = teste::ClienteRest::Caminho("TdmServerAnexos", "AnexoBase64", {std::to_string(chave)});
  const teste::Cabecalhos credenciais = {{"Authorization", teste::Basic(kUsuario, kSenha)}};

  teste::ClienteTeste cliente(Porta());
  const teste::RespostaTeste emPedacos = cliente.Enviar("GET", alvo, credenciais);
  EXPECT_EQ(emPedacos.status, 200);
  EXPECT_EQ(emPedacos.Cabecalho("transfer-encoding"), "chunked");
  EXPECT_EQ(emPedacos.Cabecalho("content-type"), "application/json; charset=utf-8");
  EXPECT_TRUE(emPedacos.corpo == esperado) << emPedacos.corpo.size() << " bytes";
  // The same connection goes on.
  EXPECT_EQ(
      cliente.Enviar("GET", teste::ClienteRest::Caminho("TdmServerAnexos", "ExcluirAnexo", {"0"}), credenciais).corpo,
      "[false]");

  const std::size_t abertas = servidor().ConexoesAbertas();
  teste::ClienteTeste antigo(Porta());
  const teste::RespostaTeste inteira = antigo.EnviarBruto(
      "GET " + alvo + " HTTP/1.0\r\nHost: 127.0.0.1\r\nAuthorization: " + teste::Basic(kUsuario, kSenha) + "\r\n\r\n");
  EXPECT_EQ(inteira.status, 200);
  EXPECT_EQ(inteira.Cabecalho("transfer-encoding"), "");
  EXPECT_EQ(inteira.Cabecalho("content-length"), std::to_string(esperado.size()));
  EXPECT_TRUE(inteira.corpo == esperado) << inteira.corpo.size() << " bytes";
  // The server closes an HTTP/1.0 connection after its answer, but on a
  // loaded machine maybe after the client read it: the count below starts
  // once it is gone.
  antigo.Fechar();
  EXPECT_TRUE(teste::EsperarAte([&] { return servidor().ConexoesAbertas() == abertas; }));

  // More clients stop reading than the server has workers.
  std::vector<std::unique_ptr<teste::ClienteTeste>> parados;
  for (int i = 0; i < 6; ++i) {
    parados.push_back(std::make_unique<teste::ClienteTeste>(Porta()));
    parados.back()->EnviarParte("GET " + alvo + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " +
                                teste::Basic(kUsuario, kSenha) + "\r\n\r\n");
  }
  EXPECT_TRUE(teste::EsperarAte([&] { return servidor().ConexoesAbertas() == abertas + parados.size(); }));
  // Others are served meanwhile, a file fetched whole among them.
  EXPECT_EQ(Excluir(0), "[false]");
  EXPECT_TRUE(cliente.Enviar("GET", alvo, credenciais).corpo == esperado);
  for (auto& parado : parados) parado->Fechar();
  EXPECT_TRUE(teste::EsperarAte([&] { return servidor().ConexoesAbertas() == abertas; }));
  EXPECT_EQ(Excluir(chave), "[true]");
}

// The answer bound counts what the reply sends: each line break of the
// file goes out as four characters, so a file below the bound whose reply
// passes it is refused before anything is sent, for every kind of user.
TEST_F(ApiAnexosTest, AFileWhoseReplyPassesTheAnswerBoundIsRefusedBeforeItIsSent) {
  ASSERT_EQ(Anexar("linhas.bin", Corpo(kArquivo, "")).CorpoOuErro(), "[true]");
  const int chave = UltimaChave();
  std::string linhas;
  for (int i = 0; i < 150000; ++i) linhas += "QUJD\r\n";  // 900 KB, sent as 1.2 MB
  std::ofstream(pasta_ / "Attachments" / (std::to_string(chave) + ".att"), std::ios::binary | std::ios::trunc)
      << linhas;
  CriarUsuarioComum("anexos");
  teste::ClienteRest comum(Porta(), "anexos", kSenhaUsuarioComum);
  struct TamanhoAnexoCaso {
    std::size_t limite;
    bool cabe;
  };
  for (const TamanhoAnexoCaso c :
       {TamanhoAnexoCaso{std::size_t{1} << 20, false}, TamanhoAnexoCaso{std::size_t{2} << 20, true}}) {
    core::DefinirTamanhoMaximoResposta(c.limite);
    for (teste::ClienteRest* cliente : {&rest(), &comum}) {
      const teste::RespostaRest r = cliente->Get("TdmServerAnexos", "AnexoBase64", {std::to_string(chave)});
      if (c.cabe) {
        EXPECT_EQ(r.status, 200) << r.Erro();
        EXPECT_TRUE(r.corpo == ordered_json::array({linhas}).dump()) << r.corpo.size() << " bytes";
      } else {
        EXPECT_EQ(r.Erro(),
                  "A resposta de TdmServerAnexos.GetAnexoBase64 passaria do tamanho máximo de 1 MB que o servidor "
                  "responde (TamanhoMaximoRespostaMB). Um anexo vai inteiro numa resposta: este só pode ser lido com "
                  "um TamanhoMaximoRespostaMB maior nas configurações do servidor.");
      }
    }
  }
  EXPECT_EQ(ConteudoArquivo(chave), linhas);
}

}  // namespace
}  // namespace kvt::server::testes
