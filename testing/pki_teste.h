#pragma once
// The tests' own public-key infrastructure, made with OpenSSL when a test
// program first asks for it and removed when the program ends: an
// authority, a server certificate for 127.0.0.1, a company certificate as
// the Brazilian authorities issue them ("CN=EMPRESA TESTE:12345678000195"
// with the CNPJ also in the ICP-Brasil field), an expired one, a renewed
// one (another serial), another company's, a supplier's, its other
// branch's and a supplier's by CPF, one that signs itself, and a foreign
// authority with a server and a client certificate of its own; and a
// three-level hierarchy with suppliers' signers under it.
// Keys are RSA, as NF-e signatures need; each certificate is written as PEM
// (certificate and key) and as a PKCS#12 under kSenhaPFX.

#include <filesystem>
#include <string>

namespace kvt::teste {

struct CertificadoPki {
  std::filesystem::path certificado;  // PEM
  std::filesystem::path chave;        // PEM, not encrypted
  std::filesystem::path pfx;          // PKCS#12 under PkiTeste::kSenhaPFX
  std::string numeroSerie;            // upper-case hexadecimal, as the settings hold it
  std::string subject;                // one line, "CN=..."

  std::string DadosPFX() const;  // the PKCS#12 bytes
};

// Three levels, as real e-CNPJ certificates are issued: "AC RAIZ TESTE KVT
// v5" -> "AC SECRETARIA TESTE KVT v4" -> "AC EMISSORA TESTE RFB G4" -> the
// signers, each with the ICP-Brasil field of its CNPJ.
struct HierarquiaPki {
  std::filesystem::path publicada;  // PEM: the three authorities and the tests' own root
  std::filesystem::path raizes;     // PEM: the roots alone (the three-level root and the tests' own)
  CertificadoPki fornecedor;         // kCNPJFornecedor's
  CertificadoPki fornecedorVencido;  // kCNPJFornecedor's, valid from two years ago until a year ago
  CertificadoPki fornecedorTLS;      // kCNPJFornecedor's, for a TLS server only (keyEncipherment, serverAuth)
  CertificadoPki filialFornecedor;   // kCNPJFilialFornecedor's
  CertificadoPki outraEmpresa;       // kCNPJOutraEmpresa's
};

struct PkiTeste {
  static constexpr const char* kSenhaPFX = "senha-teste";
  static constexpr const char* kCNPJEmpresa = "12345678000195";
  static constexpr const char* kCNPJOutraEmpresa = "99999999000191";
  static constexpr const char* kCNPJFornecedor = "11222333000181";
  static constexpr const char* kCNPJFilialFornecedor = "11222333000262";
  static constexpr const char* kCPFProdutor = "12345678909";

  std::filesystem::path pasta;
  std::filesystem::path autoridade;          // PEM of the tests' authority
  std::filesystem::path autoridadeEstranha;  // PEM of an authority nobody trusts
  CertificadoPki servidor;                   // 127.0.0.1, by the tests' authority
  CertificadoPki empresa;                    // the company's (client and signer)
  CertificadoPki expirada;                   // the company's, out of date
  CertificadoPki renovada;                   // the company's, another serial, by the tests' authority
  CertificadoPki outraEmpresa;               // kCNPJOutraEmpresa's, by the tests' authority
  CertificadoPki fornecedor;                 // kCNPJFornecedor's (a supplier), by the tests' authority
  CertificadoPki filialFornecedor;           // kCNPJFilialFornecedor's: the supplier's 8-digit root
  CertificadoPki produtor;                   // a supplier by CPF, kCPFProdutor's (e-CPF)
  CertificadoPki propria;                    // "QUALQUER UM:" kCNPJOutraEmpresa, signed by itself
  CertificadoPki servidorEstranho;           // 127.0.0.1, by the foreign authority
  CertificadoPki clienteEstranho;            // the company's name, by the foreign authority
  HierarquiaPki hierarquia;                  // suppliers' signers three levels down

  // Made once per test program.
  static const PkiTeste& Obter();
};

}  // namespace kvt::teste
