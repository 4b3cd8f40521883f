#pragma once
// The records of the two files of an electronic time clock (Portaria 1510):
// the AFD, the clock's raw record, and the AFDT, the treated punches of a
// period. Fields keep the layout's names; texts are kept as read (not
// trimmed), so that what the clock wrote is what the import sees.

#include <cstdint>
#include <string>
#include <vector>

#include "core/types/date_time.h"

namespace kvt::people {

// AFD type 1, the header; AFDT type 1 has the same fields but the clock's serial.
struct TCabecalhoAFD {
  int TipoRegistro = 0;
  int TipoIdentificadorEmpregador = 0;  // 1 CNPJ, 2 CPF
  std::string CNPJ_Empregador;
  std::string CEI_Empregador;
  std::string RazaoSocialEmpregador;
  std::string NumFabricacaoREP;  // the clock's serial number
  core::DateTime DataInicialRegistros;
  core::DateTime DataFinalRegistros;
  core::DateTime DataHoraGeracaoArquivo;
};

// AFD type 2: the employer's data as recorded in the clock.
struct TRegistroEmpresaAFD {
  int TipoRegistro = 0;
  core::DateTime DataHoraGravacao;
  int TipoIdentificadorEmpregador = 0;
  std::string CNPJ_Empregador;
  std::string CEI_Empregador;
  std::string RazaoSocialEmpregador;
  std::string LocalPrestacaoServicos;
};

// AFD type 3: one punch.
struct TRegistroMarcacaoPontoAFD {
  int TipoRegistro = 0;
  core::DateTime DataHoraMarcacaoPonto;
  std::string PIS_Empregado;
};

// AFD type 4: the clock set to another time.
struct TRegistroAjusteRelogioAFD {
  int TipoRegistro = 0;
  core::DateTime DataHoraAntesAjuste;
  core::DateTime DataHoraAjustada;
};

// AFD type 5: an employee added (I), changed (A) or removed (E) in the clock.
struct TAlteracaoEmpregadoAFD {
  int TipoRegistro = 0;
  core::DateTime DataHoraGravacao;
  char TipoOperacao = ' ';
  std::string PIS_Empregado;
  std::string NomeEmpregado;
};

// The AFD's last line (NSR "999999999"): counts of the types 2 to 5, kept
// as written and not compared with the lines read.
struct TTrailerAFD {
  std::int64_t QtdRegistrosTipo2 = 0;
  std::int64_t QtdRegistrosTipo3 = 0;
  std::int64_t QtdRegistrosTipo4 = 0;
  std::int64_t QtdRegistrosTipo5 = 0;
  int TipoRegistro = 0;
};

struct TAFD {
  TCabecalhoAFD Cabecalho;
  std::vector<TRegistroEmpresaAFD> RegistroEmpresa;
  std::vector<TRegistroMarcacaoPontoAFD> RegistroMarcacaoPonto;
  std::vector<TRegistroAjusteRelogioAFD> RegistroAjusteRelogio;
  std::vector<TAlteracaoEmpregadoAFD> AlteracoesEmpregado;
  TTrailerAFD Trailer;
};

// AFDT type 2: one treated punch.
struct TDetalheAFDT {
  int TipoRegistro = 0;
  core::DateTime DataHoraMarcacao;
  std::string PIS_Empregado;
  std::string NumFabricacaoREP;
  char TipoMarcacao = ' ';  // E entry, S exit, D disregarded
  int NumeroSequencialJornada = 0;
  char TipoRegistroMarcacao = ' ';  // O from the clock, I typed in, P pre-assigned
  std::string Motivo;
};

struct TTrailerAFDT {
  int TipoRegistro = 0;
};

struct TAFDT {
  TCabecalhoAFD Cabecalho;  // without NumFabricacaoREP
  std::vector<TDetalheAFDT> Detalhe;
  TTrailerAFDT Trailer;
};

}  // namespace kvt::people
