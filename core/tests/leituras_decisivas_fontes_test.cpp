// A check of the server's sources: every read whose empty answer decides
// (a count or a single-row look-up for existence, a refusal "não
// encontrado"/"não existe" after a read) goes through the decisive read of
// core/db/leitura_decisiva.h, or is listed below with the reason it need not.
//
// The scan reads each function of a source file (from a line at the left
// margin to the next closing brace there): a function that holds such a
// read passes when it names the primitive, a helper built on it, or a
// function of the same file that does. A named SQL text of that shape
// (a table class's SQL... method) passes when every server function that
// runs it by name does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The areas of the server; tests, benchmarks and test support are not its
// decisions.
constexpr const char* kAreas[] = {"core", "server", "people", "finance", "fleet", "commerce", "nfe", "rest", "app"};

// The primitive, and the helpers built on it whose empty answer is already
// confirmed.
const std::regex kUsaPrimitiva(
    R"(\b(LerDecisivo|ConsultaDecisiva|InteiroDecisivo|ExisteDecisivo|ContagemFirme|ObterInteiroClasseMetodoDecisivo|)"
    R"(ExigirRegistro|RegistroExiste|TravarLinha|TravarLinhaSeEscrevendo|TravarLinhasEmOrdem|AbrirTabela|)"
    R"(ObterCampos|Carregar)\b)");
// A statement whose whole answer is "is there a row": a count, a constant
// per row, the first row, or a locked read of one.
const std::regex kLeituraExistencia(R"re("(SELECT COUNT\(\*\) FROM|SELECT 1 FROM|SELECT FIRST 1 )|WITH LOCK")re");
// A refusal of something missing: the message, thrown on its line or the
// line before.
const std::regex kMensagemAusente(R"("[^"]*(não encontrad|não foi encontrad|não existe))");
// A plain read of the database, which such a refusal may follow.
const std::regex kLeituraSimples(R"(\.(Query|ScalarInteger|ScalarText|ScalarReal|ScalarBoolean)\(|ClasseMetodo\()");
const std::regex kCabecalhoSql(R"(::(SQL\w+)\(\))");
// A statement kept in a constant of its file.
const std::regex kConstanteSql(R"(^(?:static )?constexpr[^=]*\b(k\w+) =)");

// The reads that need no confirming read, each with its reason. `trecho`
// is a piece of the line the scan names.
struct Excecao {
  const char* arquivo;
  const char* trecho;
  const char* motivo;
};
const Excecao kExcecoes[] = {
    {"core/schema/atualizador.cpp", "WITH LOCK",
     "the schema runner takes its lock row: only a conflict decides (another runner holds it), never an empty "
     "answer"},
    {"core/system_tables/usuario.cpp", "TNOME_NORMAL",
     "a user's name is unique by an index: a name a missed row holds is refused by the index, with the same "
     "sentence"},
    {"server/modules/configuracoes_modulo.cpp", "SELECT FIRST 1 %s",
     "a setting's value for a reply: its absence is an empty value, not a refusal"},
    {"fleet/sheets/planilha_viagens.cpp", "SELECT FIRST 1 VM.CHAVE,\\r\\n",
     "the queue's row at a position, read under the lock of its sheet, which every write of the queue holds: "
     "no other transaction commits a queue row meanwhile"},
    {"core/system_tables/nomes_usuarios_redobrados.cpp", "RDB$RELATION_FIELDS",
     "whether the schema has the name's columns, read at start under the schema runner's lock: only the runner "
     "changes the catalogue, so no other transaction commits these rows meanwhile"},
};

struct Arquivo {
  std::vector<std::string> linhas;
  // For each line, the first and last line of the function that holds it:
  // from a line at the left margin to the next closing brace there.
  std::vector<std::pair<std::size_t, std::size_t>> funcao;

  // The function's lines after its first, so that a function is never
  // taken for a user of the primitive by its own name.
  std::string Corpo(std::size_t i) const {
    std::string t;
    for (std::size_t l = funcao[i].first + 1; l <= funcao[i].second; ++l) t += linhas[l] + "\n";
    return t;
  }
};

bool Cabecalho(const std::string& l) {
  return !l.empty() && l[0] != ' ' && l[0] != '}' && l[0] != '#' && l[0] != '/' && !l.starts_with("namespace");
}

Arquivo Ler(const fs::path& caminho) {
  Arquivo a;
  std::ifstream in(caminho);
  for (std::string l; std::getline(in, l);) a.linhas.push_back(l);
  a.funcao.resize(a.linhas.size());
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < a.linhas.size(); ++i) {
    if (Cabecalho(a.linhas[i])) inicio = i;
    std::size_t fim = i;
    a.funcao[i].first = inicio;
    if (a.linhas[i].starts_with("}")) {
      for (std::size_t l = inicio; l <= i; ++l) a.funcao[l].second = i;
      inicio = i + 1;
    } else {
      a.funcao[i].second = fim;
    }
  }
  return a;
}

class Fontes {
 public:
  Fontes() {
    const fs::path raiz(KVT_SOURCE_DIR);
    for (const char* area : kAreas) {
      for (const auto& e : fs::recursive_directory_iterator(raiz / area)) {
        const std::string rel = fs::relative(e.path(), raiz).generic_string();
        if (!e.is_regular_file() || e.path().extension() != ".cpp" || rel.find("/tests/") != std::string::npos) {
          continue;
        }
        arquivos_[rel] = Ler(e.path());
      }
    }
    for (const auto& [nome, arquivo] : arquivos_) AnotarAjudantes(nome, arquivo);
  }

  const std::map<std::string, Arquivo>& Arquivos() const { return arquivos_; }

  // The function names the primitive, a helper built on it, or a function
  // of its own file that does.
  bool UsaPrimitiva(const std::string& arquivo, const std::string& corpo) const {
    if (std::regex_search(corpo, kUsaPrimitiva)) return true;
    const auto it = ajudantes_.find(arquivo);
    if (it == ajudantes_.end()) return false;
    return std::ranges::any_of(it->second,
                               [&](const std::string& nome) { return corpo.find(nome + "(") != std::string::npos; });
  }

  // Every server function that runs the named SQL `metodo` by name: its
  // file and its text.
  std::vector<std::pair<std::string, std::string>> Chamadas(const std::string& metodo) const {
    return Usos(metodo + "\"", "");
  }
  // Every function of `arquivo` that names the constant `nome`.
  std::vector<std::pair<std::string, std::string>> UsosDaConstante(const std::string& arquivo,
                                                                   const std::string& nome) const {
    return Usos(nome, arquivo);
  }

 private:
  // The functions that hold `nome` (in `soEm` only, when given), but not its
  // registration or definition.
  std::vector<std::pair<std::string, std::string>> Usos(const std::string& nome, const std::string& soEm) const {
    std::vector<std::pair<std::string, std::string>> chamadas;
    for (const auto& [arquivo, a] : arquivos_) {
      if (!soEm.empty() && arquivo != soEm) continue;
      for (std::size_t i = 0; i < a.linhas.size(); ++i) {
        const std::string& l = a.linhas[i];
        if (l.find(nome) == std::string::npos || l.find(".Sql(\"") != std::string::npos ||
            l.find(nome + " =") != std::string::npos) {
          continue;
        }
        chamadas.emplace_back(arquivo, a.Corpo(i));
      }
    }
    return chamadas;
  }

  // The functions of a file that use the primitive, by name.
  void AnotarAjudantes(const std::string& nome, const Arquivo& a) {
    static const std::regex nomeFuncao(R"(\b(\w+)\()");
    for (std::size_t i = 0; i < a.linhas.size(); ++i) {
      if (a.funcao[i].first != i || !Cabecalho(a.linhas[i])) continue;
      if (!std::regex_search(a.Corpo(i), kUsaPrimitiva)) continue;
      std::smatch m;
      if (std::regex_search(a.linhas[i], m, nomeFuncao)) ajudantes_[nome].insert(m[1].str());
    }
  }

  std::map<std::string, Arquivo> arquivos_;
  std::map<std::string, std::set<std::string>> ajudantes_;
};

struct Achado {
  std::string arquivo;
  std::size_t linha;
  std::string texto;
};

bool Excetuado(const Achado& a, std::set<const Excecao*>& usadas) {
  for (const Excecao& e : kExcecoes) {
    if (a.arquivo == e.arquivo && a.texto.find(e.trecho) != std::string::npos) {
      usadas.insert(&e);
      return true;
    }
  }
  return false;
}

TEST(LeiturasDecisivasFontesTest, EveryReadWhoseEmptyAnswerDecidesGoesThroughTheDecisiveRead) {
  const Fontes fontes;
  ASSERT_GT(fontes.Arquivos().size(), 100U) << "the sources were not found under " << KVT_SOURCE_DIR;
  std::vector<std::string> fora;
  std::set<const Excecao*> usadas;
  // `a` passes when the function `corpo` (of file `doCorpo`) uses the
  // primitive, or when an exception names it.
  const auto exigir = [&](const Achado& a, const std::string& doCorpo, const std::string& corpo) {
    if (fontes.UsaPrimitiva(doCorpo, corpo) || Excetuado(a, usadas)) return;
    fora.push_back(a.arquivo + ":" + std::to_string(a.linha + 1) + ": " + a.texto +
                   (doCorpo != a.arquivo ? "  (run by name in " + doCorpo + ")" : ""));
  };
  for (const auto& [nome, arquivo] : fontes.Arquivos()) {
    if (nome.starts_with("core/db/")) continue;  // the primitive and the layer under it
    const auto& linhas = arquivo.linhas;
    for (std::size_t i = 0; i < linhas.size(); ++i) {
      const Achado aqui{nome, i, linhas[i]};
      if (std::regex_search(linhas[i], kLeituraExistencia)) {
        std::smatch sql;
        const std::string& cabecalho = linhas[arquivo.funcao[i].first];
        if (std::regex_search(cabecalho, sql, kCabecalhoSql)) {
          // Named SQL: decided where the server runs it.
          for (const auto& [doCorpo, corpo] : fontes.Chamadas(sql[1].str())) exigir(aqui, doCorpo, corpo);
        } else if (std::regex_search(cabecalho, sql, kConstanteSql)) {
          for (const auto& [doCorpo, corpo] : fontes.UsosDaConstante(nome, sql[1].str())) exigir(aqui, doCorpo, corpo);
        } else {
          exigir(aqui, nome, arquivo.Corpo(i));
        }
      }
      const bool lancada =
          linhas[i].find("throw") != std::string::npos || (i > 0 && linhas[i - 1].find("throw") != std::string::npos);
      if (lancada && std::regex_search(linhas[i], kMensagemAusente)) {
        const std::string corpo = arquivo.Corpo(i);
        if (std::regex_search(corpo, kLeituraSimples)) exigir(aqui, nome, corpo);
      }
    }
  }
  std::ostringstream lista;
  for (const std::string& f : fora) lista << "\n  " << f;
  EXPECT_TRUE(fora.empty()) << "reads whose empty answer decides, outside core::db::LerDecisivo:" << lista.str();
  for (const Excecao& e : kExcecoes) {
    EXPECT_TRUE(usadas.contains(&e)) << "an exception no read needs any more: " << e.arquivo << " / " << e.trecho;
  }
}

}  // namespace
