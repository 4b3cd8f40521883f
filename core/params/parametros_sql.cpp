/*
 * Converts or reads parameters before SQL is built with them. The Redefinir functions walk the
 * whole list in place, skip NULLs and convert each match, so a name the list lacks is ignored
 * rather than added. The single-value readers fall back to a default or to false instead.
 */
#include "core/params/parametros_sql.h"

#include <optional>
#include <string>

#include "core/errors/excecoes_web_service.h"
#include "core/text/ascii.h"
#include "core/text/listas.h"
#include "core/text/utf8.h"
#include "core/types/date_time.h"
#include "core/types/logico.h"

namespace kvt::core {

bool NomeParametro(const Parametro& p, std::string_view nome) { return EqualsIgnoreAsciiCase(p.name, nome); }

void RedefinirInteiros(Parametros& parametros, std::initializer_list<std::string_view> nomes) {
  for (Parametro& p : parametros) {
    if (p.IsNull()) continue;
    for (std::string_view nome : nomes) {
      if (NomeParametro(p, nome)) p.SetInteger(p.value.AsInteger());
    }
  }
}

bool LogicoDoParametro(const Parametro& p) {
  if (const std::optional<bool> lido = LogicoDoValor(p.value)) return *lido;
  // Bytes are not turned into text for the message; the error then shows an empty value.
  const std::string enviado = p.value.kind() == ValueKind::Bytes ? std::string() : p.value.AsText();
  throw TExcecoesWebService("%s", MensagemLogicoInvalido(enviado, p.name));
}

void RedefinirLogicosTexto(Parametros& parametros, std::initializer_list<std::string_view> nomes) {
  for (Parametro& p : parametros) {
    if (p.IsNull()) continue;
    for (std::string_view nome : nomes) {
      if (NomeParametro(p, nome)) p.SetText(LogicoDoParametro(p) ? "T" : "F");
    }
  }
}

void RedefinirDatas(Parametros& parametros, std::initializer_list<std::string_view> nomes, int dias) {
  for (Parametro& p : parametros) {
    if (p.IsNull()) continue;
    for (std::string_view nome : nomes) {
      // The time goes before the days are added: 10 March 15:30 with dias = 1 becomes 11 March,
      // and a "<" against it still takes in all of 10 March.
      if (NomeParametro(p, nome)) p.SetDate(DateTime(p.value.AsDateTime().DatePart().Serial() + dias));
    }
  }
}

std::int64_t InteiroOuPadrao(const Parametros& parametros, std::string_view nome, std::int64_t padrao) {
  const Parametro* p = parametros.FindParam(nome);
  return (p == nullptr || p->IsNull()) ? padrao : p->value.AsInteger();
}

bool ParametroVerdadeiro(const Parametros& parametros, std::string_view nome) {
  const Parametro* p = parametros.FindParam(nome);
  return p && !p->IsNull() && p->value.AsBoolean();
}

std::string ListaChavesSql(const Parametro& p) {
  const std::string texto = Trim(p.value.AsText());
  if (texto.empty()) return "0";
  std::string lista;
  for (const std::string& item : SepararTexto(texto, ",")) {
    const std::string numero = Trim(item);
    const std::size_t inicio = numero.starts_with('-') ? 1 : 0;
    // Refuses an empty item and a lone "-", whose size equals inicio. The limit of 10 counts the
    // sign: "-123456789" passes, "-1234567890" does not.
    if (numero.size() == inicio || numero.size() > 10 ||
        numero.find_first_not_of("0123456789", inicio) != std::string::npos) {
      throw TExcecoesWebService("Valor inválido para o parâmetro %s: %s", TextoParaMensagem(p.name),
                                TextoParaMensagem(texto));
    }
    if (!lista.empty()) lista += ", ";
    // Items are joined again from their trimmed form, so "3,-4 , 5" goes out as "3, -4, 5".
    lista += numero;
  }
  return lista;
}

}  // namespace kvt::core
