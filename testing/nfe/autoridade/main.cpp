// kvt_autoridade_fiscal_local: the tests' tax authority, run by hand so that
// a server can be tried against it offline.
//
//   kvt_autoridade_fiscal_local [--porta N] [--certificado PEM --chave PEM --ca PEM] [--tabela FILE]
//
// Without certificate files it makes the tests' own PKI for the run and
// prints where its authority and the company's PKCS#12 are. It prints its
// URL, writes a service-URL table that sends every service to it (point the
// setting "ArquivoServicosNFe" at that file) and serves until Ctrl+C.
#include <CLI/CLI.hpp>

#include <csignal>
#include <fstream>
#include <iostream>

#include "testing/nfe/autoridade/autoridade_fiscal_local.h"
#include "testing/pki_teste.h"

int main(int argc, char** argv) {
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGINT);
  sigaddset(&sinais, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

  CLI::App app{"Local NF-e tax authority for tests"};
  int porta = 0;
  std::string certificado, chave, ca, tabela = "KVTNFeServicos.ini";
  app.add_option("--porta", porta, "port on 127.0.0.1 (default: a free one)")->check(CLI::Range(0, 65535));
  app.add_option("--certificado", certificado, "server certificate (PEM)");
  app.add_option("--chave", chave, "server key (PEM)");
  app.add_option("--ca", ca, "authority whose client certificates are accepted (PEM)");
  app.add_option("--tabela", tabela, "service-URL table to write (default: KVTNFeServicos.ini)");
  CLI11_PARSE(app, argc, argv);

  try {
    kvt::teste::AutoridadeFiscalLocal::Configuracao configuracao;
    configuracao.tls.porta = static_cast<std::uint16_t>(porta);
    if (certificado.empty() || chave.empty() || ca.empty()) {
      const kvt::teste::PkiTeste& pki = kvt::teste::PkiTeste::Obter();
      std::cout << "PKI de teste em " << pki.pasta.string() << "\n"
                << "  autoridade (ArquivoCANFe): " << pki.autoridade.string() << "\n"
                << "  certificado da empresa (PKCS#12): " << pki.empresa.pfx.string() << " senha "
                << kvt::teste::PkiTeste::kSenhaPFX << ", série " << pki.empresa.numeroSerie << "\n";
    } else {
      configuracao.tls.certificado = certificado;
      configuracao.tls.chave = chave;
      configuracao.tls.autoridadeClientes = ca;
    }
    kvt::teste::AutoridadeFiscalLocal autoridade(configuracao);
    std::ofstream(tabela, std::ios::binary) << autoridade.TabelaServicos();
    std::cout << "Autoridade fiscal local em " << autoridade.Url() << "\n"
              << "Tabela de serviços: " << tabela << " (ArquivoServicosNFe)\n"
              << "Ctrl+C encerra." << std::endl;
    int sinal = 0;
    sigwait(&sinais, &sinal);
    autoridade.Parar();
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    return 1;
  }
  return 0;
}
