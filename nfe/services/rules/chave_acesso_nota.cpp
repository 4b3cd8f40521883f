#include "nfe/services/rules/chave_acesso_nota.h"

#include <optional>
#include <string>
#include <string_view>

#include "core/text/textos.h"

namespace kvt::nfe {
namespace {

// `valor` in exactly `largura` digits, zeros on the left; nothing when it
// is negative or longer.
std::optional<std::string> Campo(long long valor, std::size_t largura) {
  if (valor < 0) return std::nullopt;
  std::string texto = std::to_string(valor);
  if (texto.size() > largura) return std::nullopt;
  return std::string(largura - texto.size(), '0') + texto;
}

}  // namespace

bool ConferirChaveAcesso(const TNFe& NFe) {
  const std::string chave = core::SomenteNumeros(NFe.infNFe.ID, false);
  // The part of the key at the 1-based digit `inicio`, `largura` long.
  const auto confere = [&chave](std::size_t inicio, std::size_t largura, const std::optional<std::string>& esperado) {
    if (!esperado || chave.size() < inicio - 1 + largura) return false;
    return std::string_view(chave).substr(inicio - 1, largura) == *esperado;
  };

  const TIde& ide = NFe.Ide;
  const core::DateParts emissao = ide.dEmi.Date();
  std::string emitente = core::SomenteNumeros(NFe.Emit.CNPJCPF, false);
  if (emitente.size() < 14) emitente.insert(0, 14 - emitente.size(), '0');
  emitente.resize(14);
  const std::string tipoEmissao = TipoEmissaoToStr(ide.tpEmis);

  return confere(1, 2, Campo(ide.cUF, 2)) && confere(3, 2, Campo(emissao.year % 100, 2)) &&
         confere(5, 2, Campo(emissao.month, 2)) && confere(7, 14, emitente) && confere(21, 2, Campo(ide.modelo, 2)) &&
         confere(23, 3, Campo(ide.serie, 3)) && confere(26, 9, Campo(ide.nNF, 9)) && confere(35, 1, tipoEmissao) &&
         confere(36, 8, Campo(ide.cNF, 8));
}

}  // namespace kvt::nfe
