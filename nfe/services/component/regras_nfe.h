#pragma once
// What the NF-e component knows of status codes, layouts and schema files,
// shared by the notes, the services and the component.

#include <string>
#include <string_view>

#include "nfe/model/codes/layouts.h"

namespace kvt::nfe {

class TKVTDFe;

// The protocol statuses that leave a note authorised or processed.
bool CstatConfirmada(int cStat);  // 100, 110, 150, 301, 302, 303
bool CstatProcessado(int cStat);  // the same set
bool CstatCancelada(int cStat);   // 101, 151, 155
// The confirmed statuses that deny the note's use (110, 301, 302, 303): a
// final answer like an authorisation, except that the note may never be
// used, and its number is spent with it.
bool CstatDenegada(int cStat);

// Layouts 3.10 and 4.00 go through the authorisation service, older ones
// through reception; an NFC-e of 3.10 in state 13 still used reception.
bool EhAutorizacao(TnfeVersaoDF AVersao, TnfeModeloDF AModelo, int AUFCodigo);

// Which request schema a document text is, from its root and, for events,
// its tpEvento; schNfe when nothing matches.
TSchemaNFe IdentificaSchema(std::string_view AXML);

// The full file name of the request schema of a layout's service in the
// component's schema folder; empty when the layout has no schema.
std::string GerarNomeArqSchema(TKVTDFe& componente, TLayOut ALayOut, double VersaoServico);

// QR code 0 is for layouts up to 3.10; from 4.00 versions 0 and 1 are 1.
TnfeVersaoQrCode AjustarVersaoQRCode(TnfeVersaoQrCode AVersaoQRCode, TnfeVersaoDF AVersaoXML);

}  // namespace kvt::nfe
