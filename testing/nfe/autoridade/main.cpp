// kvt_autoridade_fiscal_local: the tests' tax authority, run by hand so that
// a server can be tried against it offline.
//
//   kvt_autoridade_fiscal_local [--porta N] [--pasta DIR] [--certificado PEM --chave PEM --ca PEM]
//                               [--tabela FILE]
//
// Without certificate files it keeps the tests' PKI in its folder (default:
// the current one): the first run makes it and copies there the authority,
// its server certificate and key and the company's PKCS#12; later runs use
// those files again, so that the certificate a server imported and the
// authority file it names stay valid from one run to the next. It prints
// where they are, its URL, writes a service-URL table that sends every
// service to it (point the setting "ArquivoServicosNFe" at that file) and
// serves until Ctrl+C.
#include <CLI/CLI.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "testing/nfe/autoridade/autoridade_fiscal_local.h"
#include "testing/pki_teste.h"

namespace {

namespace fs = std::filesystem;

// The files of the tests' PKI a server and this program need again later.
struct PkiGuardada {
  fs::path autoridade, certificado, chave, empresa;

  explicit PkiGuardada(const fs::path& pasta)
      : autoridade(pasta / "ac.pem"),
        certificado(pasta / "servidor.pem"),
        chave(pasta / "servidor.key"),
        empresa(pasta / "empresa.pfx") {}

  bool Existe() const {
    return fs::is_regular_file(autoridade) && fs::is_regular_file(certificado) && fs::is_regular_file(chave) &&
           fs::is_regular_file(empresa);
  }
};

// The PKI of an earlier run in `pasta`, or a new one copied there.
PkiGuardada PkiDaPasta(const fs::path& pasta) {
  PkiGuardada guardada(fs::absolute(pasta));
  if (guardada.Existe()) {
    std::cout << "PKI de teste de uma execução anterior em " << guardada.autoridade.parent_path().string() << "\n";
    return guardada;
  }
  const kvt::teste::PkiTeste& pki = kvt::teste::PkiTeste::Obter();
  fs::create_directories(pasta);
  const auto opcao = fs::copy_options::overwrite_existing;
  fs::copy_file(pki.autoridade, guardada.autoridade, opcao);
  fs::copy_file(pki.servidor.certificado, guardada.certificado, opcao);
  fs::copy_file(pki.servidor.chave, guardada.chave, opcao);
  fs::copy_file(pki.empresa.pfx, guardada.empresa, opcao);
  std::cout << "PKI de teste criada em " << guardada.autoridade.parent_path().string() << " (certificado da empresa "
            << "com a série " << pki.empresa.numeroSerie << ")\n";
  return guardada;
}

}  // namespace

int main(int argc, char** argv) {
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGINT);
  sigaddset(&sinais, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

  CLI::App app{"Local NF-e tax authority for tests"};
  int porta = 0;
  std::string certificado, chave, ca, pasta = ".", tabela;
  app.add_option("--porta", porta, "port on 127.0.0.1 (default: a free one)")->check(CLI::Range(0, 65535));
  app.add_option("--certificado", certificado, "server certificate (PEM)");
  app.add_option("--chave", chave, "server key (PEM)");
  app.add_option("--ca", ca, "authority whose client certificates are accepted (PEM)");
  app.add_option("--pasta", pasta, "folder that keeps the test PKI between runs (default: the current one)");
  app.add_option("--tabela", tabela, "service-URL table to write (default: KVTNFeServicos.ini in the folder)");
  CLI11_PARSE(app, argc, argv);

  try {
    kvt::teste::AutoridadeFiscalLocal::Configuracao configuracao;
    configuracao.tls.porta = static_cast<std::uint16_t>(porta);
    if (tabela.empty()) tabela = (fs::absolute(pasta) / "KVTNFeServicos.ini").string();
    if (certificado.empty() || chave.empty() || ca.empty()) {
      const PkiGuardada pki = PkiDaPasta(pasta);
      std::cout << "  autoridade (ArquivoCANFe): " << pki.autoridade.string() << "\n"
                << "  certificado da empresa (PKCS#12): " << pki.empresa.string() << " senha "
                << kvt::teste::PkiTeste::kSenhaPFX << "\n";
      configuracao.tls.certificado = pki.certificado;
      configuracao.tls.chave = pki.chave;
      configuracao.tls.autoridadeClientes = pki.autoridade;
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
