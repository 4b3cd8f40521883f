#pragma once
// Descriptions of the NF-e enumerations that the fixed tables list. The
// enumerations themselves belong to the NF-e model, which core cannot see,
// so these are plain lists by ordinal; the NF-e model checks at compile time
// that each has one text per member of its enumeration.
//
// Texts are kept exactly as clients have always shown them, trailing blanks
// and the en dash of the first ICMS ST basis included.

#include <array>
#include <string_view>

namespace kvt::core {

// TnfeOrigemMercadoria
inline constexpr auto DescricoesOrigemMercadoria = std::to_array<std::string_view>({
    "0 - Nacional, exceto as indicadas nos códigos 3, 4, 5 e 8. ",
    "1 - Estrangeira - Importação direta, exceto a indicada no código 6.",
    "2 - Estrangeira - Adquirida no mercado interno, exceto a indicada no código 7.",
    "3 - Nacional, mercadoria ou bem com Conteúdo de Importação superior a 40% e inferior ou igual a 70%.",
    "4 - Nacional, cuja produção tenha sido feita em conformidade com os processos produtivos básicos de que tratam "
    "as legislações citadas nos Ajustes.",
    "5 - Nacional, mercadoria ou bem com Conteúdo de Importação inferior ou igual a 40%. ",
    "6 - Estrangeira - Importação direta, sem similar nacional, constante em lista da CAMEX e gás natural. ",
    "7 - Estrangeira - Adquirida no mercado interno, sem similar nacional, constante em lista da CAMEX e gás natural.",
    "8 - Nacional, mercadoria ou bem com Conteúdo de Importação superior a 70%.",
});

// TnfeCSTIcms
inline constexpr auto DescricoesCSTIcms = std::to_array<std::string_view>({
    "00 - TRIBUTAÇÃO NORMAL DO ICMS",
    "10 - TRIBUTAÇÃO COM COBRANÇA DO ICMS POR SUBST. TRIBUTÁRIA",
    "20 - TRIBUTAÇÃO COM REDUÇÃO DE BC DO ICMS",
    "30 - TRIBUTAÇÃO ISENTA E COM COBRANÇA DO ICMS POR SUBST. TRIBUTÁRIA",
    "40 - ICMS ISENÇÃO",
    "41 - ICMS NÃO TRIBUTADO",
    "45 - ICMS ISENTO, NÃO TRIBUTADO OU DIFERIDO",
    "50 - ICMS SUSPENSÃO",
    "51 - ICMS DIFERIDO",
    "60 - ICMS COBRADO ANTERIORMENTE POR SUBSTITUIÇÃO TRIBUTÁRIA",
    "70 - TRIBUTAÇÃO COM REDUÇÃO DE BC E COBRANÇA DO ICMS POR SUBST. TRIBUTÁRIA",
    "80 - RESPONSABILIDADE DO RECOLHIMENTO DO ICMS ATRIBUÍDO AO TOMADOR OU 3° POR ST",
    "81 - ICMS DEVIDO À OUTRA UF",
    "90 - ICMS OUTROS",
    "10 - TRIBUTAÇÃO COM COBRANÇA DO ICMS POR SUBST. TRIBUTÁRIA",
    "90 - ICMS OUTROS",
    "41 - ICMS NÃO TRIBUTADO",
    "90 - VAZIO",
    "90 - ICMS DEVIDO A UF DE ORIGEM DA PRESTACAO, QUANDO DIFERENTE DA UF DO EMITENTE",
    "90 - SIMPLES NACIONAL",
    "60 - ICMS COBRADO ANTERIORMENTE POR SUBSTITUIÇÃO TRIBUTÁRIA",
    "02 - TRIBUTAÇÃO MONOFÁSICA PRÓPRIA SOBRE COMBUSTÍVEIS",
    "15 - TRIBUTAÇÃO MONOFÁSICA PRÓPRIA E COM RESPONSABILIDADE PELA RETENÇÃO SOBRE COMBUSTÍVEIS",
    "53 - TRIBUTAÇÃO MONOFÁSICA SOBRE COMBUSTÍVEIS COM RECOLHIMENTO DIFERIDO",
    "61 - TRIBUTAÇÃO MONOFÁSICA SOBRE COMBUSTÍVEIS COBRADA ANTERIORMENTE",
});

// TnfeCSOSNIcms
inline constexpr auto DescricoesCSOSNIcms = std::to_array<std::string_view>({
    "VAZIO",
    "101 - Tributada pelo Simples Nacional com permissão de crédito",
    "102 - Tributada pelo Simples Nacional sem permissão de crédito ",
    "103 - Isenção do ICMS no Simples Nacional para faixa de receita bruta",
    "201 - Tributada pelo Simples Nacional com permissão de crédito e com cobrança do ICMS por substituição "
    "tributária",
    "202 - Tributada pelo Simples Nacional sem permissão de crédito e com cobrança do ICMS por substituição "
    "tributária",
    "203 - Isenção do ICMS no Simples Nacional para faixa de receita bruta e com cobrança do ICMS por "
    "substituição tributária",
    "300 - Imune",
    "400 - Não tributada pelo Simples Nacional",
    "500 - ICMS cobrado anteriormente por substituição tributária (substituído) ou por antecipação",
    "900 - Outros",
});

// TnfeDeterminacaoBaseIcms
inline constexpr auto DescricoesDeterminacaoBaseIcms = std::to_array<std::string_view>({
    "0 - Margem Valor Agregado (%)",
    "1 - Pauta (Valor)",
    "2 - Preço Tabelado Máx. (valor)",
    "3 - valor da operação",
});

// TnfeDeterminacaoBaseIcmsST
inline constexpr auto DescricoesDeterminacaoBaseIcmsST = std::to_array<std::string_view>({
    "0 \u2013 Preço tabelado ou máximo sugerido",
    "1 - Lista Negativa (valor)",
    "2 - Lista Positiva (valor)",
    "3 - Lista Neutra (valor)",
    "4 - Margem Valor Agregado (%)",
    "5 - Pauta (valor)",
});

// TnfeTipoNFe
inline constexpr auto DescricoesTipoNFe = std::to_array<std::string_view>({"Entrada", "Saída"});

// TnfeTipoEmissao
inline constexpr auto DescricoesTipoEmissao = std::to_array<std::string_view>({
    "Normal", "Contingência", "SCAN", "DPEC", "FSDA", "SVCAN", "SVCRS", "SVCSP", "Off Line",
});

// TnfeFinalidadeNFe
inline constexpr auto DescricoesFinalidadeNFe = std::to_array<std::string_view>({
    "Normal", "Complementar", "Ajuste", "Devolucao",
});

// TnfeCRT
inline constexpr auto DescricoesCRT = std::to_array<std::string_view>({
    "Simples Nacional", "Simples ExcessoReceita", "RegimeNormal",
});

}  // namespace kvt::core
