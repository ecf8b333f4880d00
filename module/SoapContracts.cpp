/*
 * Runs the start-up and shut-down steps of the SOAP contract units as two mirrored lists of calls.
 * erp::module::load() runs the registering list before it obtains the application object, so
 * nothing called there may count on a QApplication being present. libraryUnload() runs the other
 * list, guarded by the flag load() sets once registration has returned.
 */
#include "SoapContracts.h"

#include "frame/Settings.h"
#include "integrations/WS_CEP.h"

#include "LoadService.h"
#include "documents/DocumentServices.h"
#include "partners/InvoiceCareServices1.h"
#include "partners/U_AverbacaoSeguroATM.h"
#include "partners/U_RoterizacaoVisilogWS.h"
#include "partners/WSIntegracaoSafeTrace.h"
#include "partners/WS_MDE.h"
#include "partners/WS_PamCard.h"
#include "tracking/SiviraFullWebService.h"

namespace erp::module {

namespace {

// The target namespace an installation sets for a service, else the contract's own.
std::string targetNamespace(const char *key, std::string_view fallback)
{
    // The view is passed on with its explicit length, because a std::string_view need not end in a
    // null character. Spaces around a configured namespace are trimmed off.
    return erp::settings::value(QString::fromLatin1(key),
                                QString::fromUtf8(fallback.data(), qsizetype(fallback.size())))
        .trimmed()
        .toStdString();
}

} // namespace

void registerSoapContracts()
{
    // One line per unit, in this order: postal codes, trip monitoring, meat traceability, load
    // service, NF-e, CT-e, MDF-e, NF-e data, document server, route planning, freight payment,
    // insurance.
    WS_CEP::initialization();
    // Units called with targetNamespace() take a namespace that an installation can override;
    // those called without arguments offer no such setting here.
    erp::contracts::tracking::initialization(
        targetNamespace("soap/monitoramento_ns", erp::contracts::tracking::kTargetNamespace));
    erp::contracts::WSIntegracaoSafeTrace::initialization(
        targetNamespace("soap/rastreabilidade_ns",
                        erp::contracts::WSIntegracaoSafeTrace::kTargetNamespace));
    erp::contracts::loads::initialization();
    erp::contracts::nfe::initialization();
    erp::contracts::cte::initialization();
    erp::contracts::mdfe::initialization();
    erp::contracts::InvoiceCareServices1::initialization();
    erp::contracts::WS_MDE::initialization();
    erp::contracts::U_RoterizacaoVisilogWS::initialization();
    erp::contracts::WS_PamCard::initialization(
        targetNamespace("soap/pagamento_frete_ns", erp::contracts::WS_PamCard::kTargetNamespace));
    erp::contracts::U_AverbacaoSeguroATM::initialization();
}

// The exact mirror of registerSoapContracts(): the unit initialized last is finalized first. A
// unit added to one list needs its counterpart at the mirrored place in the other.
void finalizeSoapContracts()
{
    erp::contracts::U_AverbacaoSeguroATM::finalization();
    erp::contracts::WS_PamCard::finalization();
    erp::contracts::U_RoterizacaoVisilogWS::finalization();
    erp::contracts::WS_MDE::finalization();
    erp::contracts::InvoiceCareServices1::finalization();
    erp::contracts::mdfe::finalization();
    erp::contracts::cte::finalization();
    erp::contracts::nfe::finalization();
    erp::contracts::loads::finalization();
    erp::contracts::WSIntegracaoSafeTrace::finalization();
    erp::contracts::tracking::finalization();
    WS_CEP::finalization();
}

} // namespace erp::module
