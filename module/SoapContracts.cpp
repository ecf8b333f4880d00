#include "SoapContracts.h"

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

void registerSoapContracts()
{
    // One line per unit, in this order: postal codes, trip monitoring, meat traceability, load
    // service, NF-e, CT-e, MDF-e, NF-e data, document server, route planning, freight payment,
    // insurance.
    WS_CEP::initialization();
    erp::contracts::tracking::initialization();
    erp::contracts::WSIntegracaoSafeTrace::initialization();
    erp::contracts::loads::initialization();
    erp::contracts::nfe::initialization();
    erp::contracts::cte::initialization();
    erp::contracts::mdfe::initialization();
    erp::contracts::InvoiceCareServices1::initialization();
    erp::contracts::WS_MDE::initialization();
    erp::contracts::U_RoterizacaoVisilogWS::initialization();
    erp::contracts::WS_PamCard::initialization();
    erp::contracts::U_AverbacaoSeguroATM::initialization();
}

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
