/*
 * Builds the answers as plain text from fixed pieces; the batch answer wraps one ProtNFe per
 * protocol in a root that declares the namespace.
 */
#include "testing/nfe/respostas_nfe.h"

namespace kvt::teste::respostas {

// The protocol number goes in twice, in Id after "ID" and in nProt; the reason text is the same
// for every cStat.
std::string ProtNFe(std::string_view chave, int cStat, std::string_view nProt) {
  return R"(<protNFe versao="4.00"><infProt Id="ID)" + std::string(nProt) +
         R"("><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>)" + std::string(chave) +
         "</chNFe><dhRecbto>2024-03-05T10:20:30-03:00</dhRecbto><nProt>" + std::string(nProt) +
         "</nProt><digVal>q83vEjRWeJCgt1XKlbPqAAAAAAA=</digVal><cStat>" + std::to_string(cStat) +
         "</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
}

std::string RetConsReciNFe(int protocolos) {
  std::string xml = R"(<retConsReciNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><tpAmb>2</tpAmb>)"
                    "<verAplic>SP_NFE_PL009_V4</verAplic><nRec>351000000012345</nRec><cStat>104</cStat>"
                    "<xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
                    "<dhRecbto>2024-03-05T10:20:30-03:00</dhRecbto>";
  for (int i = 1; i <= protocolos; ++i) {
    // Starting at 100000000 keeps nine digits: i = 1 gives 100000001. The key is then 25 + 9 + 9 +
    // 1 = 44 digits, ending in i % 10.
    const std::string numero = std::to_string(100000000 + i);
    xml += ProtNFe("3524031122233300018155001" + numero + "112345678" + std::to_string(i % 10), 100, "135240" + numero);
  }
  return xml + "</retConsReciNFe>";
}

}  // namespace kvt::teste::respostas
