/*
 * Enters the area's classes in the program's registries with one call. Table classes receive the
 * table registry alone, while the three server modules at the end receive the whole Registros. The
 * list is written out by hand, so a new class of the area takes part once its Registrar call is
 * added here.
 */
#include "people/registro_pessoas.h"

#include "people/addresses/enderecos_entidades.h"
#include "people/companies/empresa.h"
#include "people/events/participantes_eventos.h"
#include "people/links/server_vinculo_pessoas.h"
#include "people/links/tipos_vinculo_pessoas.h"
#include "people/links/vinculo_pessoas.h"
#include "people/persons/cadastro_entidade.h"
#include "people/persons/como_conheceu_empresa.h"
#include "people/persons/contatos.h"
#include "people/persons/passaportes_entidade.h"
#include "people/persons/profissoes_entidades.h"
#include "people/persons/relacionamento_entidades.h"
#include "people/persons/server_documentos_pessoas.h"
#include "people/persons/tipos_doc_pessoa.h"
#include "people/places/bairros.h"
#include "people/places/cidades.h"
#include "people/places/complementos_enderecos.h"
#include "people/places/estados.h"
#include "people/places/paises.h"
#include "people/timeclock/advertencias.h"
#include "people/timeclock/cargos.h"
#include "people/timeclock/escalas.h"
#include "people/timeclock/faltas.h"
#include "people/timeclock/feriados.h"
#include "people/timeclock/horarios.h"
#include "people/timeclock/registro_ponto.h"
#include "people/timeclock/server_funcionarios.h"
#include "rest/registros.h"

namespace kvt::people {

void RegistrarPessoas(rest::Registros& registros) {
  // This must stay a reference: with a copy, the table classes would be entered in a local object
  // that disappears on return.
  core::RegistroTabelas& tabelas = registros.tabelas;
  // The places run from the root of the tree downwards: country, state, city, district. TBD_Paises
  // and its fellows attach their write hooks and named queries inside their own Registrar, so
  // nothing about them needs repeating here.
  TBD_Paises::Registrar(tabelas);
  TBD_Estados::Registrar(tabelas);
  TBD_Cidades::Registrar(tabelas);
  TBD_Bairros::Registrar(tabelas);
  TBD_ComplementosEnderecos::Registrar(tabelas);
  TBD_Empresa::Registrar(tabelas);
  TBD_CadastroEntidade::Registrar(tabelas);
  TBD_RelacionamentoEntidades::Registrar(tabelas);
  TBD_TiposDocPessoa::Registrar(tabelas);
  TBD_TiposDocPessoaObrigatorios::Registrar(tabelas);
  TBD_ComoConheceuEmpresa::Registrar(tabelas);
  TBD_Contatos::Registrar(tabelas);
  TBD_EnderecosEntidades::Registrar(tabelas);
  TBD_TiposVinculoPessoas::Registrar(tabelas);
  TBD_VinculoPessoas::Registrar(tabelas);
  TBD_ProfissoesEntidades::Registrar(tabelas);
  TBD_PassaportesEntidade::Registrar(tabelas);
  TBD_ParticipantesEventos::Registrar(tabelas);
  // From here to TBD_ArtigosCLT come the time-clock and employee tables, registered in the same
  // way as those above.
  TBD_HorariosTrabalho::Registrar(tabelas);
  TBD_CiclosHorarios::Registrar(tabelas);
  TBD_EventosCiclosHorarios::Registrar(tabelas);
  TBD_Periodo::Registrar(tabelas);
  TBD_EscalasFuncionarios::Registrar(tabelas);
  TBD_TiposRegistrosEscalasFuncionarios::Registrar(tabelas);
  TBD_Feriados::Registrar(tabelas);
  TBD_RegistroPonto::Registrar(tabelas);
  TBD_FechamentoPonto::Registrar(tabelas);
  TBD_ArquivosPortaria1510::Registrar(tabelas);
  TBD_FaltasFuncionarios::Registrar(tabelas);
  TBD_MotivosFalta::Registrar(tabelas);
  TBD_PeriodoAmamentacao::Registrar(tabelas);
  TBD_CargosFuncionarios::Registrar(tabelas);
  TBD_TiposDocCargoObrigatorios::Registrar(tabelas);
  TBD_DocsExamesFuncionarios::Registrar(tabelas);
  TBD_AdvertenciasFuncionarios::Registrar(tabelas);
  TBD_MotivosAdvertencia::Registrar(tabelas);
  TBD_ArtigosCLT::Registrar(tabelas);
  // These take registros itself rather than tabelas, so a server module can reach the other
  // registries as well as the tables.
  TdmServerVinculoPessoas::Registrar(registros);
  TdmServerDocumentosPessoas::Registrar(registros);
  TdmServerFuncionarios::Registrar(registros);
}

}  // namespace kvt::people
