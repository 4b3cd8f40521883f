/*
 * Asks the tax authority for its service status on behalf of one company. The company is chosen
 * first, then its certificate serial and state are checked, and only then is the component
 * configured and the request sent. A missing company, certificate or valid state is thrown and
 * ends in the one handler, which gives the exit code.
 */
#include "app/status_nfe_linha_comando.h"

#include <iostream>
#include <memory>
#include <string>

#include "app/banco_linha_comando.h"
#include "app/certificados_linha_comando.h"
#include "core/context/request_context.h"
#include "core/db/connection.h"
#include "core/params/parametros.h"
#include "core/security/segredos_selados.h"
#include "core/text/ascii.h"
#include "nfe/model/codes/estados.h"
#include "nfe/services/calls/nfe_web_service.h"
#include "nfe/services/component/kvt_dfe.h"
#include "people/companies/empresa.h"
#include "server/settings/configuracoes.h"

namespace kvt::app {
int StatusNFe(const server::TINIWS& ini, std::ostream& saida) {
  try {
    const std::shared_ptr<core::db::Connection> conexao(
        AbrirBancoLinhaComando(ini, "consultar o status do serviço da NF-e"));
    // The context shares ownership of the same connection, so the company class and the direct
    // queries below work on one.
    core::RequestContext ctx([conexao] { return conexao; });
    people::TBD_Empresa empresa(ctx);
    std::int64_t chave = conexao->ScalarInteger(empresa.SQLEmpresaPadrao());
    // Zero is read as no company found: with none marked default and keys 3 and 8, company 3 is
    // used.
    if (chave == 0) chave = conexao->ScalarInteger("SELECT MIN(CHAVE) FROM TEMPRESAS");
    if (chave == 0) throw std::runtime_error("Nenhuma empresa cadastrada.");
    core::Parametros p;
    p.ParamByName("CHAVE").SetInteger(static_cast<std::int32_t>(chave));
    // The left join keeps the company's row when it has no state, so a missing certificate is
    // reported before a missing state.
    const core::db::RowSet linha = conexao->Query(
        "SELECT E.TNUMERO_SERIE_CERTIFICADO, E.TSENHA_CERTIFICADO, UF.TSIGLA FROM TEMPRESAS E "
        "LEFT JOIN TESTADOS UF ON UF.CHAVE = E.NCHESTADO WHERE E.CHAVE = :CHAVE",
        &p);
    const std::string serie = core::Trim(linha.AsText(0, 0));
    const std::string uf = core::UpperAscii(core::Trim(linha.AsText(0, 2)));
    if (serie.empty()) {
      throw std::runtime_error("A empresa " + std::to_string(chave) + " não tem certificado digital informado.");
    }
    if (nfe::SiglaUFParaCodigo(uf) == 0) {
      throw std::runtime_error("UF inválida: " + uf + " (estado da empresa " + std::to_string(chave) + ")");
    }

    nfe::TKVTDFe componente;
    // The component gets a bare pointer; conexao is declared earlier and its reference is
    // therefore released after the component is destroyed.
    componente.SetConexao(conexao.get());
    componente.Configuracoes().Certificados().SetSenha(core::AbrirSeSelado(linha.AsText(0, 1)));
    componente.Configuracoes().Certificados().SetNumeroSerie(serie);
    componente.Configuracoes().WebServices().SetUF(uf);
    const nfe::TnfeTipoAmbiente ambiente = ini.BaseTeste ? nfe::taHomologacao : nfe::taProducao;
    componente.Configuracoes().WebServices().SetAmbiente(ambiente);
    componente.Configuracoes().Geral().SetVersaoDF(nfe::ve400);
    componente.Configuracoes().Geral().SetSalvar(false);
    nfe::TNFeStatusServico status(componente);
    const bool emOperacao = status.Executar();
    saida << "cStat: " << status.cStat() << "\n"
          << "xMotivo: " << status.xMotivo() << "\n"
          << "tMed: " << status.TMed() << std::endl;
    // The three lines above are printed either way; a service that is not operating still gives
    // the failure code.
    return emOperacao ? 0 : kCodigoFalha;
  } catch (const std::exception& e) {
    return RelatarFalha(e);
  }
}

}  // namespace kvt::app
