/*
 * Client and registration for a document-style route service that answers in plain text. The three
 * calls share one pattern: arguments are listed under their wire names, the inherited call
 * template sends them, and the returned string goes to the caller unparsed. Because the results
 * are ordinary strings, registration needs only the interface registry and no type entries. It
 * runs once through the unit's counter, under the name the constructor also uses.
 */
#include "partners/U_RoterizacaoVisilogWS.h"

#include "soap/UnitCounter.h"

namespace erp::contracts::U_RoterizacaoVisilogWS {

using namespace erp::soap;

namespace {
UnitCounter counter;
}

// Passes on the name that registerContract registers; a change to one of them must be made in
// both.
VisiLog_Rotas_PRO_WSSoap::VisiLog_Rotas_PRO_WSSoap(TransportSettings transport,
                                                   const InvokableRegistry &interfaces,
                                                   const RemotableTypeRegistry &types)
    : SoapClient("VisiLog_Rotas_PRO_WSSoap", std::move(transport), interfaces, types)
{}

std::string VisiLog_Rotas_PRO_WSSoap::getRotas(const std::string &SeacAut,
                                               const std::string &Lote,
                                               const std::string &status,
                                               const std::string &codRota,
                                               const std::string &date)
{
    // Filters are sent as given: an empty status or codRota is still an argument, not an omitted
    // one. The date is text too, so its format is up to the caller.
    return call<std::string>("getRotas",
                             {in("SeacAut", SeacAut),
                              in("Lote", Lote),
                              in("status", status),
                              in("codRota", codRota),
                              in("date", date)});
}

std::string VisiLog_Rotas_PRO_WSSoap::deletePedidosLote(const std::string &SeacAut,
                                                        const std::string &Lote,
                                                        const std::string &Justificativa)
{
    // The reason for the deletion travels as the third argument; an empty one is not rejected
    // here.
    return call<std::string>("deletePedidosLote",
                             {in("SeacAut", SeacAut),
                              in("Lote", Lote),
                              in("Justificativa", Justificativa)});
}

std::string VisiLog_Rotas_PRO_WSSoap::getRotasPer(const std::string &SeacAut,
                                                  const std::string &Lote,
                                                  const std::string &status,
                                                  const std::string &codRota,
                                                  const std::string &dateI,
                                                  const std::string &dateF)
{
    // Sends the same first four arguments as getRotas, then dateI and dateF in place of the single
    // date. Their order is not compared before sending.
    return call<std::string>("getRotasPer",
                             {in("SeacAut", SeacAut),
                              in("Lote", Lote),
                              in("status", status),
                              in("codRota", codRota),
                              in("dateI", dateI),
                              in("dateF", dateF)});
}

void registerContract(InvokableRegistry &interfaces, std::string_view targetNamespace)
{
    interfaces.registerInterface("VisiLog_Rotas_PRO_WSSoap", targetNamespace, "utf-8");
    // For getRotas the action is the target namespace followed at once by getRotas, so a custom
    // namespace must end in its own separator.
    interfaces.registerDefaultSoapAction("VisiLog_Rotas_PRO_WSSoap",
                                         std::string(targetNamespace) + "%operationName%");
    interfaces.registerInvokeOptions("VisiLog_Rotas_PRO_WSSoap", ioDocument);
}

void initialization()
{
    // The namespace argument is left out, so the unit registers under the default declared with
    // registerContract.
    if (counter.enter())
        registerContract(InvokableRegistry::instance());
}

void finalization()
{
    // Only the counter changes; the interface stays registered.
    counter.leave();
}

} // namespace erp::contracts::U_RoterizacaoVisilogWS
