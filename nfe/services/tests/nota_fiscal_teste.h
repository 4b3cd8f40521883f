#pragma once
// A component that signs with the company's test certificate (São Paulo,
// homologation, layout 4.00, files under a folder of the test's own) and
// its note list; notes built in the model with the writer's clock and draw
// pinned, so that the same note always has the same key.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/types/date_time.h"
#include "nfe/services/component/kvt_dfe.h"
#include "nfe/services/component/notas_fiscais.h"
#include "nfe/services/tests/nota_da_empresa.h"
#include "testing/nfe/escrita_nfe.h"
#include "testing/pasta_temporaria.h"
#include "testing/pki_teste.h"
#include "testing/processo_teste.h"

namespace kvt::nfe::teste_nota {

inline core::DateTime AgoraDoTeste() { return core::DateTime::FromDate(2026, 12, 14); }

class NotasDoComponente : public ::testing::Test {
 protected:
  NotasDoComponente() : componente_(pasta_.Caminho(), AgoraDoTeste) {
    const teste::PkiTeste& pki = teste::PkiTeste::Obter();
    TConfiguracoesNFe& c = componente_.Configuracoes();
    c.Certificados().SetDadosPFX(pki.empresa.DadosPFX());
    c.Certificados().SetSenha(teste::PkiTeste::kSenhaPFX);
    c.WebServices().SetUF("SP");
    c.WebServices().SetAmbiente(taHomologacao);
    c.Geral().SetVersaoDF(ve400);
    c.Geral().SetSalvar(false);
    c.Arquivos().SetSalvar(false);
    c.Arquivos().SetPathSalvar((pasta_ / "Salvos").string());
    c.Arquivos().SetPathNFe((pasta_ / "NFe").string());
    componente_.OnGerarLog = [this](const std::string& linha, bool&) { log_.push_back(linha); };
  }

  // A valid note of number `nNF` issued by the certificate's company.
  NotaFiscal& Nota(int nNF, int modelo = 55) {
    NotaFiscal& nota = notas_.Add();
    Preencher(nota, nNF, modelo);
    return nota;
  }

  static void Preencher(NotaFiscal& nota, int nNF, int modelo = 55) {
    teste_servico::PreencherNotaDaEmpresa(nota, nNF, modelo);
  }

  // What the xmlsec1 command line says of a signed text: its exit code,
  // the certificate in KeyInfo trusted through the tests' authority.
  int VerificarComXmlsec1(const std::string& assinado, std::string* saida = nullptr) const {
    const auto arquivo = pasta_.Gravar("verificar.xml", assinado);
    return teste::ExecutarAteOFim(
        {"/usr/bin/xmlsec1", "--verify", "--id-attr:Id", std::string(teste::kNamespace) + ":infNFe", "--trusted-pem",
         teste::PkiTeste::Obter().autoridade.string(), arquivo.string()},
        pasta_ / "xmlsec1.txt", saida);
  }

  teste::PastaTemporaria pasta_{"kvt-nota"};
  TKVTDFe componente_;
  TNotasFiscais notas_{&componente_};
  std::vector<std::string> log_;
};

}  // namespace kvt::nfe::teste_nota
