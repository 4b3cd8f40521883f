#pragma once
// The tax authority's rejection rules checked before a note leaves, so that
// a note that would certainly be refused is caught here with the
// authority's own code and wording. Every rule is a row: where it applies,
// its message exactly as the authority writes it, and when a note breaks
// it. Bad data never raises; it becomes sentences of the error text.

#include <span>
#include <string>
#include <string_view>

#include "core/types/date_time.h"
#include "nfe/model/codes/documento.h"
#include "nfe/model/document/nfe.h"

namespace kvt::nfe {

class TConfiguracoesNFe;

// What one run reads besides the note: the settings and its clock.
struct ContextoRegras {
  const TNFe& NFe;
  int UFCodigo;                  // the state whose authority receives the note
  TnfeTipoAmbiente Ambiente;     // the environment of the web services
  TnfeTipoEmissao FormaEmissao;  // the emission form in use
  core::DateTime L;              // reception limit: the run's clock + 300 s, taken once
  double Versao;                 // infNFe.Versao
  int Modelo;                    // Ide.modelo: 55, 65 or another
};

// Which notes a rule applies to: every model, NF-e (55) only, NFC-e (65) only.
enum class EscopoRegra { Todos, NFe, NFCe };

struct Regra {
  EscopoRegra Escopo;
  std::string_view Mensagem;  // "NNN-" + the authority's text, byte for byte
  bool (*Quebrada)(const ContextoRegras&);
};

// The broken rules as one line of sentences, in the order they broke: a
// client shows the text as it comes, so no line break divides it.
class ErrosRegras {
 public:
  // The message as a sentence: after a space when others came before,
  // ending in a full stop.
  void Adicionar(std::string_view mensagem);
  // A message ending in "[nItem:" followed by the element's position
  // (0-based) and "]", as a sentence.
  void AdicionarNaPosicao(std::string_view mensagem, int posicao);
  bool Vazio() const { return texto_.empty(); }
  const std::string& Texto() const { return texto_; }

 private:
  std::string texto_;
};

bool RegraAplicaAoModelo(EscopoRegra escopo, int modelo);

// Runs the rows in order, each once, skipping those of another model.
void AplicarRegras(std::span<const Regra> regras, const ContextoRegras& contexto, ErrosRegras& erros);

// The whole check of one note at the clock `agora`: empty when no rule
// broke, else "Erro(s) nas Regras de negócios da nota " + nNF + ": " and
// one sentence per broken rule, all on one line.
std::string ValidarRegrasdeNegocios(const TNFe& NFe, const TConfiguracoesNFe& configuracoes, core::DateTime agora);

// The document-level rules and those of the authorised downloaders.
void ValidarRegrasDocumento(const ContextoRegras& contexto, ErrosRegras& erros);
// The rules of the items, the totals recomputed from them and the payments.
void ValidarRegrasItensTotaisPagamentos(const ContextoRegras& contexto, ErrosRegras& erros);

}  // namespace kvt::nfe
