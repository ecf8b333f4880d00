/*
 * Three calls that take and return plain strings: this interface does no conversion of dates,
 * status values or route codes, so the caller formats the arguments and interprets the reply text.
 * A client looks its contract up in the interface registry it is given, so registerContract must
 * have filled that same registry; both default paths lead to the shared instance.
 */
#pragma once

// The route-planning service: the routes of a batch and the deletion of a batch's orders.
// SeacAut, the first parameter of every call, is the caller's access key.

#include "common/ServiceNamespace.h"
#include "soap/InvokableRegistry.h"
#include "soap/SoapClient.h"
#include "soap/TypeRegistry.h"

#include <string>
#include <string_view>

namespace erp::contracts::U_RoterizacaoVisilogWS {

class VisiLog_Rotas_PRO_WSSoap : public erp::soap::SoapClient
{
public:
    explicit VisiLog_Rotas_PRO_WSSoap(
        erp::soap::TransportSettings transport = {},
        const erp::soap::InvokableRegistry &interfaces = erp::soap::InvokableRegistry::instance(),
        const erp::soap::RemotableTypeRegistry &types = erp::soap::RemotableTypeRegistry::instance());

    // Takes one date, where getRotasPer takes the pair dateI and dateF. The parameters are all
    // strings, so the compiler accepts them in a wrong order.
    std::string getRotas(const std::string &SeacAut,
                         const std::string &Lote,
                         const std::string &status,
                         const std::string &codRota,
                         const std::string &date);
    std::string deletePedidosLote(const std::string &SeacAut,
                                  const std::string &Lote,
                                  const std::string &Justificativa);
    std::string getRotasPer(const std::string &SeacAut,
                            const std::string &Lote,
                            const std::string &status,
                            const std::string &codRota,
                            const std::string &dateI,
                            const std::string &dateF);
};

void registerContract(erp::soap::InvokableRegistry &interfaces,
                      std::string_view targetNamespace = kDefaultServiceNamespace);

void initialization();
void finalization();

} // namespace erp::contracts::U_RoterizacaoVisilogWS
