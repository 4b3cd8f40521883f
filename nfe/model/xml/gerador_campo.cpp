// The leaf elements of TGerador: typed fields and the CNPJ/CPF of a party.

#include "core/text/ascii.h"
#include "core/text/textos.h"
#include "nfe/model/text/texto_xml.h"
#include "nfe/model/text/utf8.h"
#include "nfe/model/validators/validators.h"
#include "nfe/model/xml/escape_xml.h"
#include "nfe/model/xml/gerador.h"
#include "nfe/model/xml/nome_xml.h"
#include "nfe/model/xml/valor_campo.h"

namespace kvt::nfe {
namespace {

constexpr int kPaisBrasil = 1058;

std::string ComValor(std::string_view alerta, const ValorCampo& valor) {
  return std::string(alerta) + " [" + TextoSimples(valor) + "]";
}

}  // namespace

struct TGerador::Campo {
  TnfeTipoCampo tipo;
  std::string_view id;
  std::string_view tag;
  int min;
  int max;
  bool obrigatorio;
  ValorCampo valor;
  std::string_view descricao;
  bool parseTextoXML;
  const AtributosXml& atributos;
};

void TGerador::wCampo(TnfeTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max,
                      int ocorrencias, const core::Value& valor, std::string_view descricao, bool parseTextoXML,
                      const AtributosXml& atributos) {
  EscreverCampo({tipo, core::TrimView(id), core::TrimView(tag), min, max, ocorrencias != 0, ValorCampo{valor},
                 descricao, parseTextoXML, atributos});
}

void TGerador::wCampo(TnfeTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max,
                      int ocorrencias, core::Currency valor, std::string_view descricao, bool parseTextoXML,
                      const AtributosXml& atributos) {
  const core::Value semValor;
  EscreverCampo({tipo, core::TrimView(id), core::TrimView(tag), min, max, ocorrencias != 0,
                 ValorCampo{semValor, &valor}, descricao, parseTextoXML, atributos});
}

void TGerador::EscreverCampo(const Campo& campo) {
  // Records gtNivelCampo opened serve this field alone, written or not.
  struct FimDoCampo {
    std::optional<ImagemTXT::Faixa>& faixa;
    ~FimDoCampo() { faixa.reset(); }
  } fimDoCampo{faixaDoCampo_};
  // A name the schema declares is a valid one.
  const EsquemaFacetas::Elemento* elemento = ElementoNoEsquema(campo.tag);
  if (elemento == nullptr) ValidarNomeXml(campo.tag);
  const std::size_t alertasAntes = ListaDeAlertas.size();
  int min = campo.min;
  int max = campo.max;
  const TextoCampo texto = FormatarCampo(campo.tipo, campo.valor, campo.obrigatorio ? 1 : 0, Opcoes, min, max);

  // A value that does not convert is written as its kind's zero, but never
  // silently.
  if (texto.invalido) {
    wAlerta(campo.id, campo.tag, campo.descricao,
            campo.tipo == tcEsp ? std::string(kConteudoInvalido) : ComValor(kConteudoInvalido, campo.valor));
  }

  // Lengths count characters of the formatted text, before escaping.
  const auto tamanho = static_cast<int>(ContarCaracteres(texto.texto));
  std::string alerta;
  if (campo.obrigatorio && texto.vazio && min > 0) {
    alerta = kNenhumValor;
  } else if (tamanho < min && tamanho > 1) {
    alerta = kMenorQueMinimo;
  }
  if (tamanho > max) alerta = kMaiorQueMaximo;
  if (!alerta.empty() && alerta != kNenhumValor && !texto.vazio) alerta = ComValor(alerta, campo.valor);
  wAlerta(campo.id, campo.tag, campo.descricao, alerta);
  if (!alerta.empty()) {
    // The bounds the sentence for a user states.
    detalhes_.back().tipo = campo.tipo;
    detalhes_.back().minimo = min;
    detalhes_.back().maximo = max;
  }

  if (texto.vazio && !campo.obrigatorio) return;
  std::string conteudo;
  if (!texto.vazio) {
    conteudo = campo.parseTextoXML ? TratarTextoXML(Opcoes.RetirarEspacos, texto.texto, Opcoes.RetirarAcentos, true, ";")
                                   : EscaparConteudoXML(texto.texto);
  }
  // The text the XML carries, its escapes undone: the filtered one (no
  // accents, no doubled blanks, ";" for line breaks) of a filtered field.
  const bool filtrado = campo.parseTextoXML && conteudo.find('&') != std::string::npos;
  const std::string decodificado = filtrado ? DecodificarTextoXML(conteudo) : std::string();
  const std::string_view valor = filtrado ? decodificado : campo.parseTextoXML ? conteudo : texto.texto;
  // A value the schema refuses is left out; its alert is the first one
  // only when the checks above found nothing.
  if (elemento != nullptr && elemento->tipo != nullptr) {
    if (!AceitoPeloEsquema(elemento->tipo, texto.vazio ? std::string_view() : valor)) {
      if (ListaDeAlertas.size() == alertasAntes) {
        AlertarRecusa(campo.id, campo.tag, campo.descricao, valor);
      }
      return;
    }
  }

  if (Opcoes.SomenteValidar) return;
  // The TXT image takes the same text as the XML (filtered, unescaped), so
  // that both images of the note say the same.
  gtCampo(campo.id, campo.tag, campo.descricao, texto.vazio ? std::string_view() : valor);
  EscreverElemento(campo.tag, campo.atributos, texto.vazio ? nullptr : &conteudo);
}

void TGerador::EscreverElemento(std::string_view tag, const AtributosXml& atributos, const std::string* conteudo) {
  const std::string textoAtributos = atributos.empty() ? std::string() : TextoAtributos(atributos);
  if (conteudo != nullptr) {
    EscreverMarcacao({"<", tag, textoAtributos, ">", *conteudo, "</", tag, ">"});
  } else if (Opcoes.TagVaziaNoFormatoResumido) {
    EscreverMarcacao({"<", tag, textoAtributos, "/>"});
  } else {
    EscreverMarcacao({"<", tag, textoAtributos, "></", tag, ">"});
  }
}

void TGerador::wCampoCNPJCPF(std::string_view id1, std::string_view id2, std::string_view cnpjcpf, bool obrigatorio,
                             bool preencheZeros) {
  std::string numero = core::SomenteNumeros(core::TrimView(cnpjcpf), false);
  const int ocorrencias = obrigatorio ? 1 : 0;
  if (numero.empty() || numero.size() > 11) {
    if (preencheZeros && numero.size() != 14 && (obrigatorio || !numero.empty())) {
      numero = numero.size() > 14 ? numero.substr(0, 14) : std::string(14 - numero.size(), '0') + numero;
    }
    wCampo(tcStr, id1, "CNPJ", 0, 14, ocorrencias, numero);
    if (!numero.empty() && !ValidarCNPJ(numero)) wAlerta(id1, "CNPJ", "CNPJ", kConteudoInvalido);
  } else {
    if (preencheZeros && numero.size() != 11) numero = std::string(11 - numero.size(), '0') + numero;
    wCampo(tcStr, id2, "CPF", 0, 11, ocorrencias, numero);
    if (!ValidarCPF(numero)) wAlerta(id2, "CPF", "CPF", kConteudoInvalido);
  }
  if (numero.size() != 0 && numero.size() != 11 && numero.size() != 14) {
    wAlerta(std::string(id1) + "-" + std::string(id2), "CNPJ-CPF", "CNPJ/CPF", kConteudoInvalido);
  }
}

void TGerador::wCampoCNPJ(std::string_view id, std::string_view cnpj, int cPais, bool obrigatorio) {
  if (cPais != kPaisBrasil) {
    wCampo(tcStr, id, "CNPJ", 0, 0, 1, core::Value());
    return;
  }
  const std::string numero = core::SomenteNumeros(core::TrimView(cnpj), false);
  wCampo(tcEsp, id, "CNPJ", 14, 14, obrigatorio ? 1 : 0, numero, "CNPJ(MF)");
  if (!ValidarCNPJ(numero)) wAlerta(id, "CNPJ", "CNPJ(MF)", kConteudoInvalido);
}

void TGerador::wCampoCPF(std::string_view id, std::string_view cpf, int cPais, bool obrigatorio) {
  if (cPais != kPaisBrasil) {
    wCampo(tcStr, id, "CPF", 0, 0, 1, core::Value());
    return;
  }
  const std::string numero = core::SomenteNumeros(core::TrimView(cpf), false);
  wCampo(tcEsp, id, "CPF", 11, 11, obrigatorio ? 1 : 0, numero, "CPF");
  if (!ValidarCPF(numero)) wAlerta(id, "CPF", "CPF", kConteudoInvalido);
}

}  // namespace kvt::nfe
