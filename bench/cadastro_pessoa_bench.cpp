// Registering a person: the generic insert of a 10-field person through the
// people register's class (its category link written by the class's own
// after-insert step, both rows audited), called in process as a request runs
// it, against a plain C++ loop doing the same database work with prepared
// statements: the generator reads, the person, its audit header and one
// detail row per field, the category link and its audit. One transaction per
// person on both sides; the rounds alternate, so that a change of the
// machine's load touches both. Goal: the generic insert at least 40% of the
// loop's rate.
//
// Then the generic insert alone on a database already holding
// --anteriores=N people (default 50,000) against one holding a tenth of them
// (bench/apoio/dados_acumulados.h). Goal: at least 90% of that rate.
//
// Options: --segundos=N (length of each figure, default 3), --rodadas=N
// (default 3), in alternating rounds (bench/apoio/rodadas_alternadas.h),
// --anteriores=N.

#include <sodium.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/apoio/auditoria_preparada.h"
#include "bench/apoio/banco_pessoas.h"
#include "bench/apoio/dados_acumulados.h"
#include "bench/apoio/linhas_carga.h"
#include "bench/apoio/laco_medido.h"
#include "bench/apoio/rodadas_alternadas.h"
#include "core/db/connection.h"
#include "core/params/parametros.h"
#include "core/tables/escrita_generica.h"
#include "core/text/format.h"
#include "people/persons/cadastro_entidade.h"

namespace {

namespace db = kvt::core::db;
using kvt::core::Parametros;

constexpr const char* kSenha = "senha de carga";

// Each person needs a CPF of its own (the column is unique); both sides
// draw from one counter.
std::string NovoCpf() {
  static std::atomic<long> proximo{10000000000};
  const std::string d = std::to_string(++proximo);
  return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
}

// The person's ten fields besides the key: name, kind, sex, CPF, RG, birth
// date, e-mail, phone, trade name and the category it is created in.
struct Campo {
  const char* nome;
  const char* texto;  // also the text the audit detail holds
};
constexpr Campo kCampos[] = {
    {"TDESCRICAO", "Maria Aparecida dos Santos"},
    {"NTIPOPESSOA", "0"},
    {"NSEXO", "1"},
    {"TCPF_CNPJ", nullptr},  // NovoCpf()
    {"TRG_IE", "12.345.678-9"},
    {"DDATANASCIMENTO", "14/05/1980"},
    {"TEMAIL", "maria.santos@example.com"},
    {"TTELEFONE", "(11) 3333-4444"},
    {"TNOMEFANTASIA", "Maria Turismo"},
    {"NTIPOENTIDADE_CADASTRO", "1"},
};

std::string DeltaPessoa(const std::string& cpf) {
  nlohmann::ordered_json campos = nlohmann::ordered_json::object();
  campos["CHAVE"] = {nullptr, 0, 0};
  campos["TDESCRICAO"] = {kCampos[0].texto, 1, 250};
  campos["NTIPOPESSOA"] = {0, 0, 0};
  campos["NSEXO"] = {1, 0, 0};
  campos["TCPF_CNPJ"] = {cpf, 1, 20};
  campos["TRG_IE"] = {kCampos[4].texto, 1, 20};
  campos["DDATANASCIMENTO"] = {kCampos[5].texto, 3, 0};
  campos["TEMAIL"] = {kCampos[6].texto, 1, 80};
  campos["TTELEFONE"] = {kCampos[7].texto, 1, 20};
  campos["TNOMEFANTASIA"] = {kCampos[8].texto, 1, 255};
  campos["NTIPOENTIDADE_CADASTRO"] = {1, 0, 0};
  return nlohmann::ordered_json::array({{{"ClasseServidor", kvt::people::TBD_CadastroEntidade::kNome}}, campos}).dump();
}

class Banco : public kvt::bench::BancoPessoas {
 public:
  Banco() : BancoPessoas("kvt-cadastro-pessoa", kSenha) {}

  // `quantidade` people registered earlier, with the rows each insert left
  // (the person with a CPF of its own, outside the counter's range, its
  // category link, their audit headers and details), written by the engine
  // itself so that tens of thousands take seconds.
  void SemearPessoas(int quantidade) {
    for (int feitas = 0; feitas < quantidade; feitas += 5000) SemearBloco(feitas, std::min(5000, quantidade - feitas));
  }

 private:
  void SemearBloco(int primeira, int quantidade) {
    std::string detalhes;
    for (const Campo& c : kCampos) {
      detalhes += "      INSERT INTO TDETALHES_AUDITORIA (TDESCRICAO, MVALOR, NCHAUDITORIAGERAL) VALUES ('" +
                  std::string(c.nome) + "', " + (c.texto ? "'" + std::string(c.texto) + "'" : std::string(":CPF")) +
                  ", :AUDITORIA);\n";
    }
    db::Connection c(config());
    c.StartTransaction();
    c.Execute(
        "EXECUTE BLOCK AS\n"
        "  DECLARE I INTEGER = " + std::to_string(primeira) + "; DECLARE D VARCHAR(11); DECLARE CPF VARCHAR(20);\n"
        "  DECLARE PESSOA INTEGER; DECLARE RELACAO INTEGER; DECLARE AUDITORIA INTEGER;\n"
        "BEGIN\n"
        "  WHILE (I < " + std::to_string(primeira + quantidade) + ") DO BEGIN\n"
        "    D = CAST(90000000000 + :I AS VARCHAR(11));\n"
        "    CPF = SUBSTRING(D FROM 1 FOR 3) || '.' || SUBSTRING(D FROM 4 FOR 3) || '.' || SUBSTRING(D FROM 7 FOR 3)\n"
        "      || '-' || SUBSTRING(D FROM 10 FOR 2);\n"
        "    INSERT INTO TENTIDADES (TDESCRICAO, NTIPOPESSOA, NSEXO, TCPF_CNPJ, TRG_IE, DDATANASCIMENTO, TEMAIL,\n"
        "      TTELEFONE, TNOMEFANTASIA, NTIPOENTIDADE_CADASTRO) VALUES ('Maria Aparecida dos Santos', 0, 1, :CPF,\n"
        "      '12.345.678-9', '1980-05-14', 'maria.santos@example.com', '(11) 3333-4444', 'Maria Turismo', 1)\n"
        "      RETURNING CHAVE INTO :PESSOA;\n"
        "    " + kvt::bench::kInsertAuditoriaSemeada + "\n"
        "      VALUES (1, '2026-12-01', 'carga', 2, 'Pessoa', 'TENTIDADES', :PESSOA) RETURNING CHAVE INTO :AUDITORIA;\n"
        "    INSERT INTO TDETALHES_AUDITORIA (TDESCRICAO, MVALOR, NCHAUDITORIAGERAL) VALUES ('CHAVE', :PESSOA,\n"
        "      :AUDITORIA);\n" +
        detalhes +
        "    INSERT INTO TRELACOESENTIDADES (NCHENTIDADE, NTIPOENTIDADE) VALUES (:PESSOA, 1) RETURNING CHAVE INTO :RELACAO;\n"
        "    " + kvt::bench::kInsertAuditoriaSemeada + "\n"
        "      VALUES (1, '2026-12-01', 'carga', 2, 'Relação', 'TRELACOESENTIDADES', :RELACAO)\n"
        "      RETURNING CHAVE INTO :AUDITORIA;\n"
        "    INSERT INTO TDETALHES_AUDITORIA (TDESCRICAO, MVALOR, NCHAUDITORIAGERAL) VALUES ('CHAVE', :RELACAO,\n"
        "      :AUDITORIA);\n"
        "    INSERT INTO TDETALHES_AUDITORIA (TDESCRICAO, MVALOR, NCHAUDITORIAGERAL) VALUES ('NCHENTIDADE', :PESSOA,\n"
        "      :AUDITORIA);\n"
        "    INSERT INTO TDETALHES_AUDITORIA (TDESCRICAO, MVALOR, NCHAUDITORIAGERAL) VALUES ('NTIPOENTIDADE', '1',\n"
        "      :AUDITORIA);\n"
        "    I = I + 1;\n"
        "  END\n"
        "END");
    c.Commit();
  }
};

// The generic insert, one request context per person as the dispatcher makes them.
struct LacoGenerico {
  explicit LacoGenerico(Banco& b) : banco(b) {}

  int Inserir() {
    const int chave = kvt::core::InserirDados(*banco.Contexto(), nlohmann::ordered_json::parse(DeltaPessoa(NovoCpf())));
    if (chave == 0) throw std::runtime_error("nothing inserted");
    return chave;
  }

  Banco& banco;
};

// The same database work, statement by statement.
struct LacoPreparado {
  static constexpr const char* kInsertPessoa =
      "INSERT INTO TENTIDADES (CHAVE,TDESCRICAO,NTIPOPESSOA,NSEXO,TCPF_CNPJ,TRG_IE,DDATANASCIMENTO,TEMAIL,TTELEFONE,"
      "TNOMEFANTASIA,NTIPOENTIDADE_CADASTRO) VALUES (:CHAVE,:TDESCRICAO,:NTIPOPESSOA,:NSEXO,:TCPF_CNPJ,:TRG_IE,"
      ":DDATANASCIMENTO,:TEMAIL,:TTELEFONE,:TNOMEFANTASIA,:NTIPOENTIDADE_CADASTRO)";
  static constexpr const char* kInsertRelacao =
      "INSERT INTO TRELACOESENTIDADES (CHAVE,NCHENTIDADE,NTIPOENTIDADE) VALUES (:CHAVE,:NCHENTIDADE,:NTIPOENTIDADE)";

  explicit LacoPreparado(const db::ConnectionConfig& config) : conexao(config) {
    gerador.ParamByName("STEP").SetInteger(1);
    pessoa.ParamByName("CHAVE");
    pessoa.ParamByName("TDESCRICAO").SetText(kCampos[0].texto);
    pessoa.ParamByName("NTIPOPESSOA").SetInteger(0);
    pessoa.ParamByName("NSEXO").SetInteger(1);
    pessoa.ParamByName("TCPF_CNPJ");
    pessoa.ParamByName("TRG_IE").SetText(kCampos[4].texto);
    pessoa.ParamByName("DDATANASCIMENTO").SetDate(kvt::core::DateTime::FromDate(1980, 5, 14));
    pessoa.ParamByName("TEMAIL").SetText(kCampos[6].texto);
    pessoa.ParamByName("TTELEFONE").SetText(kCampos[7].texto);
    pessoa.ParamByName("TNOMEFANTASIA").SetText(kCampos[8].texto);
    pessoa.ParamByName("NTIPOENTIDADE_CADASTRO").SetInteger(1);
    relacao.ParamByName("CHAVE");
    relacao.ParamByName("NCHENTIDADE");
    relacao.ParamByName("NTIPOENTIDADE").SetInteger(1);
  }

  std::int64_t Gerar(const char* gerador_) {
    return conexao.ScalarInteger(
        kvt::core::Format("SELECT GEN_ID(\"%s\", CAST(:STEP AS BIGINT)) FROM RDB$DATABASE", gerador_), &gerador);
  }

  void Auditar(const char* tabela, std::int64_t chaveTabela, const char* sql,
               const std::vector<std::pair<std::string, std::string>>& campos) {
    kvt::bench::AuditarPreparado(conexao, Gerar("GNAUDITORIAGERAL"), 2, tabela, chaveTabela, sql, campos,
                                 kvt::core::DateTime::FromDate(2026, 12, 14));
  }

  int Inserir() {
    const std::string cpf = NovoCpf();
    conexao.StartTransaction();
    const std::int64_t chave = Gerar("GNENTIDADES");
    pessoa.ParamByName("CHAVE").SetInteger(chave);
    pessoa.ParamByName("TCPF_CNPJ").SetText(cpf);
    conexao.Execute(kInsertPessoa, &pessoa);
    std::vector<std::pair<std::string, std::string>> campos{{"CHAVE", std::to_string(chave)}};
    for (const Campo& c : kCampos) campos.emplace_back(c.nome, c.texto ? c.texto : cpf);
    Auditar("TENTIDADES", chave, kInsertPessoa, campos);

    const std::int64_t chaveRelacao = Gerar("GNRELACOESENTIDADES");
    relacao.ParamByName("CHAVE").SetInteger(chaveRelacao);
    relacao.ParamByName("NCHENTIDADE").SetInteger(chave);
    conexao.Execute(kInsertRelacao, &relacao);
    Auditar("TRELACOESENTIDADES", chaveRelacao, kInsertRelacao,
            {{"CHAVE", std::to_string(chaveRelacao)}, {"NCHENTIDADE", std::to_string(chave)}, {"NTIPOENTIDADE", "1"}});
    conexao.Commit();
    return static_cast<int>(chave);
  }

  db::Connection conexao;
  Parametros gerador;
  Parametros pessoa;
  Parametros relacao;
};

// Rows of the person, its link and their audit that `chave` left behind, so
// the run can show that both sides write the same.
long LinhasDaPessoa(db::Connection& c, int chave) {
  Parametros p;
  p.ParamByName("CHAVE").SetInteger(chave);
  return static_cast<long>(c.ScalarInteger(
      "SELECT (SELECT COUNT(*) FROM TENTIDADES WHERE CHAVE = :CHAVE)"
      " + (SELECT COUNT(*) FROM TRELACOESENTIDADES WHERE NCHENTIDADE = :CHAVE)"
      " + (SELECT COUNT(*) FROM TAUDITORIAGERAL A WHERE (A.TTABELA = 'TENTIDADES' AND A.NCHAVETABELA = :CHAVE)"
      "      OR (A.TTABELA = 'TRELACOESENTIDADES' AND A.NCHAVETABELA IN"
      "          (SELECT R.CHAVE FROM TRELACOESENTIDADES R WHERE R.NCHENTIDADE = :CHAVE)))"
      " + (SELECT COUNT(*) FROM TDETALHES_AUDITORIA D JOIN TAUDITORIAGERAL A ON A.CHAVE = D.NCHAUDITORIAGERAL"
      "    WHERE (A.TTABELA = 'TENTIDADES' AND A.NCHAVETABELA = :CHAVE)"
      "      OR (A.TTABELA = 'TRELACOESENTIDADES' AND A.NCHAVETABELA IN"
      "          (SELECT R.CHAVE FROM TRELACOESENTIDADES R WHERE R.NCHENTIDADE = :CHAVE)))"
      " FROM RDB$DATABASE",
      &p));
}

}  // namespace

int main(int argc, char** argv) {
  const kvt::bench::OpcoesRodadas opcoes = kvt::bench::LerOpcoesRodadas(argc, argv);
  if (sodium_init() < 0) return 1;
  Banco banco;
  // The two databases of the last comparison, made before the engine is busy.
  const int anteriores = kvt::bench::LerAnteriores(argc, argv, 50000);
  Banco muitos;
  Banco poucos;
  muitos.SemearPessoas(anteriores);
  poucos.SemearPessoas(anteriores / 10);

  // The first insert of each side prepares its statements and shows what it writes.
  LacoGenerico generico(banco);
  LacoPreparado preparado(banco.config());
  const long linhasGenerico = LinhasDaPessoa(preparado.conexao, generico.Inserir());
  const long linhasPreparado = LinhasDaPessoa(preparado.conexao, preparado.Inserir());
  std::printf("Rows written per person (person, link, audit headers and details): generic %ld, loop %ld\n",
              linhasGenerico, linhasPreparado);
  if (linhasGenerico != linhasPreparado) return 1;

  std::printf(
      "\nInsert of a 10-field person with its category link and audit, one transaction each, %.1f s per "
      "figure:\n  measured: the generic insert in process; reference: prepared INSERTs\n",
      opcoes.segundos);
  const bool ok = kvt::bench::CompararEmRodadas(
      opcoes, "rows/s",
      [&](double segundos) {
        return kvt::bench::RodarLaco<LacoGenerico>(
            1, segundos, [&] { return std::make_unique<LacoGenerico>(banco); }, [](LacoGenerico& l) { l.Inserir(); });
      },
      [&](double segundos) {
        return kvt::bench::RodarLaco<LacoPreparado>(
            1, segundos, [&] { return std::make_unique<LacoPreparado>(banco.config()); },
            [](LacoPreparado& l) { l.Inserir(); });
      },
      40);

  const auto lado = [](Banco& b, int pessoas) {
    return kvt::bench::LadoDeLaco<LacoGenerico>(std::to_string(pessoas) + " earlier", b.config(),
                                                [&b] { return std::make_unique<LacoGenerico>(b); },
                                                &LacoGenerico::Inserir);
  };
  std::printf(
      "\nThe generic insert as above, on databases already holding registered people, %.1f s per figure:\n"
      "  measured: %d earlier people; reference: %d\n",
      opcoes.segundos, anteriores, anteriores / 10);
  const bool okDados = kvt::bench::CompararDadosAcumulados(opcoes, "rows/s", lado(muitos, anteriores),
                                                           lado(poucos, anteriores / 10));
  return ok && okDados ? 0 : 1;
}
