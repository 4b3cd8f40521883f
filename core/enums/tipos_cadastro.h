/*
 * Builds seven enumerations, each with one description array that is read by casting the stored
 * number to an index. Where 0 leads differs between them: address kind and marital status begin
 * with a neutral member, while the other five begin with a real one, so a zeroed value there
 * already means something. In the audit kinds the neutral member laNenhum sits at 10, between real
 * kinds, so neither a test against 0 nor one against the last ordinal finds it. Member names share
 * one namespace with the other enumeration headers, where prefixes such as la, tp and ttf occur
 * again, so a new member needs a name unused in all of them.
 */
#pragma once
// Enumerations of the register area (people, addresses, audit, holidays).
// Their ordinals are stored in integer columns, so members are only ever
// appended, never reordered.

#include "core/enums/enumeracao.h"

namespace kvt::core {

// There is no neutral member: tpFisica is 0 and tpJuridica is 1, so a value-initialised
// TTipoPessoa is a natural person. Code that must tell "not filled in" from tpFisica has to keep
// that fact outside the enumeration.
#define KVT_TIPO_PESSOA(X) X(tpFisica, "Física") X(tpJuridica, "Jurídica")
// The list is expanded three times here: into the members, into 0 +1 +1 = 2 as the array size, and
// into the strings "tpFisica" and "tpJuridica". The underlying type is fixed to int, so a cast
// from a column accepts a number such as 2 without error; EnumIdentifier then returns an empty
// view, but the description array must not be indexed with it.
KVT_ENUM(TTipoPessoa, KVT_TIPO_PESSOA)
KVT_ENUM_TEXTOS(DescricoesTipoPessoa, TTipoPessoa, KVT_TIPO_PESSOA, KVT_ENUM_COLUNA_1_)

// Street kind of an address (NTIPO_LOGRADOURO, NTIPOENDERECO).
#define KVT_TIPO_LOGRADOURO(X) \
  X(tlRua, "Rua") X(tlAvenida, "Avenida") X(tlRodovia, "Rodovia") X(tlViaduto, "Viaduto") X(tlPraca, "Praça")
KVT_ENUM(TTipoLogradouro, KVT_TIPO_LOGRADOURO)
KVT_ENUM_TEXTOS(DescricoesTipoLogradouro, TTipoLogradouro, KVT_TIPO_LOGRADOURO, KVT_ENUM_COLUNA_1_)

// The kind of an audit row (TAUDITORIAGERAL.NTIPOLOG); the audit writer puts
// the description in front of every audit text.
#define KVT_LOG_AUDITORIA(X)                                                                    \
  X(laAcessoSistema, "Login no sistema")                                                        \
  X(laLogoffSistema, "Logoff no sistema")                                                       \
  X(laInsercao, "Inserção na tabela")                                                           \
  X(laAlteracao, "Alteração na tabela")                                                         \
  X(laExclusao, "Exclusão na tabela")                                                           \
  X(laAcessoSemLogin, "Acesso ao sistema sem efetuar login")                                    \
  X(laLancamentoFinanceiro, "Lançamento no financeiro")                                         \
  X(laLancamentoFinanceiroDesfeito, "Lançamento no financeiro desfeito")                        \
  X(laPagamentoRecebimentoConta, "Pagamento/Recebimento de conta")                              \
  X(laEstornoPagamentoRecebimentoConta, "Estorno de pagamento/recebimento de conta")            \
  X(laNenhum, "Log de auditoria não identificado")                                              \
  X(laFechamentoComissao, "Fechamento de comissão")                                             \
  X(laFechamentoComissaoDesfeito, "Fechamento de comissão desfeito")                            \
  X(laLancamentoViagem, "Lançamento de viagem")                                                 \
  X(laLancamentoViagemDesfeito, "Lançamento de viagem desfeito")
KVT_ENUM(TLogAuditoria, KVT_LOG_AUDITORIA)
KVT_ENUM_TEXTOS(DescricoesLogAuditoria, TLogAuditoria, KVT_LOG_AUDITORIA, KVT_ENUM_COLUNA_1_)

#define KVT_TIPO_FERIADO(X) X(ttfNacial, "Nacional") X(ttfEstadual, "Estadual") X(ttfMunicipal, "Municipal")
KVT_ENUM(TTipoFeriado, KVT_TIPO_FERIADO)
KVT_ENUM_TEXTOS(DescricoesTipoFeriado, TTipoFeriado, KVT_TIPO_FERIADO, KVT_ENUM_COLUNA_1_)

#define KVT_TIPOS_DOCUMENTOS_EXAMES(X) X(tdeDocumento, "Documento") X(tdeExame, "Exame") X(tdeVacina, "Vacina")
KVT_ENUM(TTiposDocumentosExames, KVT_TIPOS_DOCUMENTOS_EXAMES)
KVT_ENUM_TEXTOS(DescricoesTiposDocumentosExames, TTiposDocumentosExames, KVT_TIPOS_DOCUMENTOS_EXAMES,
                KVT_ENUM_COLUNA_1_)

#define KVT_TIPO_ENDERECO(X)                                                                            \
  X(tendNenhum, "Nenhum") X(tendResidencial, "Residencial") X(tendComercial, "Comercial")               \
  X(tendCobranca, "Cobranca") X(tendEntrega, "Entrega") X(tendViagemOrigem, "Origem de Viagens")         \
  X(tendViagemDestino, "Destino de Viagens")
KVT_ENUM(TTipoEndereco, KVT_TIPO_ENDERECO)
KVT_ENUM_TEXTOS(DescricoesTipoEndereco, TTipoEndereco, KVT_TIPO_ENDERECO, KVT_ENUM_COLUNA_1_)

#define KVT_ESTADO_CIVIL(X)                                                                     \
  X(tecNaoInformado, "Não informado") X(tecSolteiro, "Solteiro(a)") X(tecCasado, "Casado(a)")    \
  X(tecDivorciado, "Divorciado(a)") X(tecViuvo, "Viúvo(a)") X(tecSeparado, "Separado(a)")
KVT_ENUM(TEstadoCivil, KVT_ESTADO_CIVIL)
KVT_ENUM_TEXTOS(DescricoesEstadoCivil, TEstadoCivil, KVT_ESTADO_CIVIL, KVT_ENUM_COLUNA_1_)

}  // namespace kvt::core
