/*
 * Derives the forms of a user name: the one stored, the one compared, and a skeleton shared by
 * names that look alike. NomeUsuarioParaGravar refuses a name with invisible characters, while
 * NomeUsuarioComparado, which serves searches and the refilling of TNOME_NORMAL, cleans them out
 * instead. Both finish in Comparado, so a searched name and a saved one are folded by the same
 * steps. The ICU objects are made on first use and then shared.
 */
#include "core/system_tables/nome_usuario.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

#include <cstdio>
#include <stdexcept>

#include "core/db/row_set.h"
#include "core/errors/excecoes_web_service.h"
#include "core/params/parametros.h"
#include "core/text/format.h"
#include "core/text/utf8.h"

namespace kvt::core {
namespace {

// ICU owns the instance it returns, so callers get a reference and must not delete it.
const icu::Normalizer2& Normalizador(const icu::Normalizer2* (*instancia)(UErrorCode&)) {
  UErrorCode erro = U_ZERO_ERROR;
  const icu::Normalizer2* n = instancia(erro);
  if (U_FAILURE(erro) || n == nullptr) {
    throw std::runtime_error(Format("A biblioteca ICU não deu o normalizador Unicode: %s.", u_errorName(erro)));
  }
  return *n;
}

const icu::Normalizer2& NFC() {
  static const icu::Normalizer2& n = Normalizador(&icu::Normalizer2::getNFCInstance);
  return n;
}

const icu::Normalizer2& NFKCCasefold() {
  static const icu::Normalizer2& n = Normalizador(&icu::Normalizer2::getNFKCCasefoldInstance);
  return n;
}

icu::UnicodeString Normalizado(const icu::Normalizer2& normalizador, const icu::UnicodeString& texto) {
  UErrorCode erro = U_ZERO_ERROR;
  icu::UnicodeString saida = normalizador.normalize(texto, erro);
  if (U_FAILURE(erro)) throw std::runtime_error(Format("A normalização Unicode falhou: %s.", u_errorName(erro)));
  return saida;
}

// "U+200B", as Unicode names a code point.
std::string PontoCodigo(UChar32 c) {
  // Room enough: the longest code point, U+10FFFF, takes 8 characters and the terminator.
  char texto[16];
  std::snprintf(texto, sizeof texto, "U+%04X", static_cast<unsigned>(c));
  return texto;
}

// Takes in the no-break space, for example, but not the tab, which Unicode classes as a control
// character and Invisivel catches.
bool Branco(UChar32 c) { return u_charType(c) == U_SPACE_SEPARATOR; }

// Characters drawn as nothing or as a blank that Unicode classes as letters
// or symbols, so that neither the space separators nor the default
// ignorables hold them all: the Hangul fillers, the Khmer inherent vowels,
// the Braille blank, the musical null notehead and the musical format marks.
const icu::UnicodeSet& DesenhadosEmBranco() {
  static const icu::UnicodeSet conjunto = [] {
    UErrorCode erro = U_ZERO_ERROR;
    icu::UnicodeSet s(icu::UnicodeString(u"[\u115F\u1160\u17B4\u17B5\u2800\u3164\uFFA0\U0001D159"
                                         u"\U0001D173-\U0001D17A]"),
                      erro);
    if (U_FAILURE(erro))
      throw std::runtime_error(Format("O conjunto de caracteres em branco falhou: %s.", u_errorName(erro)));
    // A frozen set can no longer change, so threads may read it at the same time without a lock.
    s.freeze();
    return s;
  }();
  return conjunto;
}

// Characters no one sees, or that move or break the text around them.
bool Invisivel(UChar32 c) {
  if (DesenhadosEmBranco().contains(c)) return true;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED: return true;
    // Catches ignorables of other categories, such as the variation selectors, which are classed
    // as marks.
    default: return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
  }
}

// Blanks trimmed at both ends and each run of them one plain space.
icu::UnicodeString BrancosUnidos(const icu::UnicodeString& texto) {
  icu::UnicodeString saida;
  bool brancoPendente = false;
  // Steps by code point, so a surrogate pair is never split.
  for (int32_t i = 0; i < texto.length(); i = texto.moveIndex32(i, 1)) {
    const UChar32 c = texto.char32At(i);
    if (Branco(c)) {
      // A blank is only noted here and written when a visible character follows, which drops the
      // trailing ones; leading ones are not noted because the output is still empty. "  Ana   Lia
      // " becomes "Ana Lia".
      brancoPendente = !saida.isEmpty();
      continue;
    }
    if (brancoPendente) saida.append(static_cast<UChar32>(' '));
    brancoPendente = false;
    saida.append(c);
  }
  return saida;
}

std::string Utf8(const icu::UnicodeString& texto) {
  std::string saida;
  texto.toUTF8String(saida);
  return saida;
}

icu::UnicodeString Unicode(std::string_view texto) {
  // Malformed bytes would turn into U+FFFD here without an error, which is why
  // NomeUsuarioParaGravar tests the UTF-8 first.
  return icu::UnicodeString::fromUTF8(icu::StringPiece(texto.data(), static_cast<int32_t>(texto.size())));
}

std::string Comparado(const icu::UnicodeString& gravado) {
  // Folding may give blanks of its own ("¨" is a space and a diaeresis).
  return Utf8(BrancosUnidos(Normalizado(NFKCCasefold(), gravado)));
}

// ICU's spoof checker, only asked for skeletons: once made, it is read
// from any thread.
const USpoofChecker& VerificadorSemelhantes() {
  // Kept open until the process ends, since every later skeleton uses it.
  static const USpoofChecker* verificador = [] {
    UErrorCode erro = U_ZERO_ERROR;
    USpoofChecker* v = uspoof_open(&erro);
    if (U_FAILURE(erro) || v == nullptr) {
      throw std::runtime_error(Format("A biblioteca ICU não deu o verificador de semelhança: %s.", u_errorName(erro)));
    }
    return v;
  }();
  return *verificador;
}

}  // namespace

// Expects the compared form, so that case and width no longer matter. A Latin "a" and a Cyrillic
// "а" give the same skeleton; it is meant for comparing, not for display.
std::string NomeUsuarioEsqueleto(std::string_view comparado) {
  const icu::UnicodeString texto = Unicode(comparado);
  icu::UnicodeString esqueleto;
  UErrorCode erro = U_ZERO_ERROR;
  uspoof_getSkeletonUnicodeString(&VerificadorSemelhantes(), 0, texto, esqueleto, &erro);
  if (U_FAILURE(erro)) throw std::runtime_error(Format("O esqueleto do nome falhou: %s.", u_errorName(erro)));
  return Utf8(esqueleto);
}

NomeUsuario NomeUsuarioParaGravar(std::string_view nome) {
  if (!UTF8Valido(nome)) throw TExcecoesWebService("O nome do usuário tem bytes que não são texto UTF-8.");
  const icu::UnicodeString nfc = Normalizado(NFC(), Unicode(nome));
  // Counts code points from 1 in the NFC text, for the message: an "e" followed by a combining
  // acute counts as one character.
  int32_t posicao = 1;
  for (int32_t i = 0; i < nfc.length(); i = nfc.moveIndex32(i, 1), ++posicao) {
    const UChar32 c = nfc.char32At(i);
    // Runs before blanks are joined, so a tab or line break is refused rather than turned into a
    // space.
    if (!Invisivel(c)) continue;
    throw TExcecoesWebService(
        "O nome %s tem um caractere de controle ou invisível (%s, o %dº): o nome de um usuário tem só letras, "
        "números, sinais e espaços que se veem.",
        TextoParaMensagem(nome), PontoCodigo(c), static_cast<int>(posicao));
  }
  const icu::UnicodeString gravado = BrancosUnidos(nfc);
  if (gravado.isEmpty()) throw TExcecoesWebService("O nome do usuário não pode ficar em branco.");
  NomeUsuario forma{Utf8(gravado), Comparado(gravado), {}};
  // Measured after folding, which can lengthen a name: "ß" becomes "ss".
  if (ContarCaracteres(forma.comparado) > kTamanhoNomeComparado) {
    throw TExcecoesWebService("O nome %s, lido como se compara, passa de %d caracteres.", TextoParaMensagem(nome),
                              static_cast<int>(kTamanhoNomeComparado));
  }
  forma.esqueleto = NomeUsuarioEsqueleto(forma.comparado);
  // Needs its own limit because a skeleton can outgrow its source: "m" becomes "rn".
  if (ContarCaracteres(forma.esqueleto) > kTamanhoEsqueleto) {
    throw TExcecoesWebService("O nome %s, lido pelas letras com que se parece, passa de %d caracteres.",
                              TextoParaMensagem(nome), static_cast<int>(kTamanhoEsqueleto));
  }
  return forma;
}

std::string NomeUsuarioComparado(std::string_view nome) {
  icu::UnicodeString texto = Normalizado(NFC(), Unicode(nome));
  icu::UnicodeString legivel;
  for (int32_t i = 0; i < texto.length(); i = texto.moveIndex32(i, 1)) {
    const UChar32 c = texto.char32At(i);
    const int8_t tipo = u_charType(c);
    // Breaks become a space and other invisible characters vanish, so "Ana", a tab and "Lia" give
    // "ana lia" and not "analia".
    const bool quebra = tipo == U_CONTROL_CHAR || tipo == U_LINE_SEPARATOR || tipo == U_PARAGRAPH_SEPARATOR;
    if (quebra) {
      legivel.append(static_cast<UChar32>(' '));
    } else if (!Invisivel(c)) {
      legivel.append(c);
    }
  }
  return Comparado(legivel);
}

std::string NomeUsuarioBuscado(std::string_view nome) {
  // Keeps one character beyond the limit on purpose. Cut at the limit itself, an overlong search
  // could equal a stored name that is merely its beginning; with one more it cannot match.
  return std::string(TrechoCaracteres(NomeUsuarioComparado(nome), 0, kTamanhoNomeComparado + 1));
}

// Recomputes TNOME_NORMAL from TDESCRICAO for each user that has one, so running it again gives
// the same values. Names are cut to the limit instead of refused, and two that compare alike
// receive the same text.
void PreencherNomesUsuariosComparados(db::Connection& conexao) {
  db::RowSet nomes = conexao.Query("SELECT CHAVE, TDESCRICAO FROM TUSUARIOS WHERE TDESCRICAO IS NOT NULL");
  for (nomes.First(); !nomes.Eof(); nomes.Next()) {
    Parametros p;
    p.ParamByName("CHAVE").SetInteger(nomes.AsInteger(0));
    p.ParamByName("NOME").SetText(
        std::string(TrechoCaracteres(NomeUsuarioComparado(nomes.AsText(1)), 0, kTamanhoNomeComparado)));
    conexao.Execute("UPDATE TUSUARIOS SET TNOME_NORMAL = :NOME WHERE CHAVE = :CHAVE", &p);
  }
}

}  // namespace kvt::core
