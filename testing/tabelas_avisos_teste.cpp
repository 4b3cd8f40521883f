/*
 * Adds to a test database those tables of a SQL script that it lacks. The script is read without
 * its comment lines, cut at each semicolon, and each statement's table name is looked up in the
 * catalogue before the statement runs. The combined schema runs the real setup first, so a real
 * table takes precedence over the script's version.
 */
#include "testing/tabelas_avisos_teste.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/params/parametros.h"
#include "core/text/ascii.h"
#include "testing/esquema_real.h"

namespace kvt::teste {
namespace {

std::string LerScript() {
  std::ifstream in(KVT_TABELAS_AVISOS);
  if (!in) throw std::runtime_error(std::string("script de teste não encontrado: ") + KVT_TABELAS_AVISOS);
  std::string texto;
  for (std::string linha; std::getline(in, linha);) {
    // Comment lines go before the text is split, so a semicolon inside one cannot cut a statement
    // in two.
    if (core::Trim(linha).rfind("--", 0) != 0) texto += linha + "\n";
  }
  return texto;
}

// The table a "CREATE TABLE <name> (" statement creates.
std::string TabelaCriada(const std::string& comando) {
  const std::string prefixo = "CREATE TABLE ";
  const std::size_t inicio = comando.find(prefixo);
  if (inicio == std::string::npos) throw std::runtime_error("o script de teste só cria tabelas: " + comando);
  const std::size_t nome = inicio + prefixo.size();
  // For "CREATE TABLE AVISO (ID INTEGER)" the name starts at 13 and the parenthesis is at 19, so
  // the six characters "AVISO " are trimmed to "AVISO".
  return core::Trim(comando.substr(nome, comando.find('(', nome) - nome));
}

}  // namespace

void CriarTabelasAvisosQueFaltam(core::db::Connection& conexao) {
  std::istringstream script(LerScript());
  std::string comando;
  while (std::getline(script, comando, ';')) {
    if (core::Trim(comando).empty()) continue;
    core::Parametros p;
    // Firebird stores unquoted names in upper case, so the script must spell them that way for the
    // lookup to match.
    p.Add("TABELA").SetText(TabelaCriada(comando));
    conexao.StartTransaction();
    const bool existe =
        conexao.ScalarInteger("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :TABELA", &p) > 0;
    if (!existe) conexao.Execute(comando);
    conexao.Commit();
  }
}

TestSchema EsquemaRealComTabelasAvisos() {
  // Templates are cached by name, so this one must differ from the plain real schema's.
  return {"esquema-real-avisos", [](core::db::Connection& conexao) {
            EsquemaReal().setup(conexao);
            CriarTabelasAvisosQueFaltam(conexao);
          }};
}

}  // namespace kvt::teste
