#include "partners/U_RoterizacaoVisilogWS.h"

#include "soap/UnitCounter.h"

namespace erp::contracts::U_RoterizacaoVisilogWS {

using namespace erp::soap;

namespace {
UnitCounter counter;
}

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
    std::string value;
    invoke("getRotas",
           {in("SeacAut", SeacAut),
            in("Lote", Lote),
            in("status", status),
            in("codRota", codRota),
            in("date", date)},
           result(value));
    return value;
}

std::string VisiLog_Rotas_PRO_WSSoap::deletePedidosLote(const std::string &SeacAut,
                                                        const std::string &Lote,
                                                        const std::string &Justificativa)
{
    std::string value;
    invoke("deletePedidosLote",
           {in("SeacAut", SeacAut), in("Lote", Lote), in("Justificativa", Justificativa)},
           result(value));
    return value;
}

std::string VisiLog_Rotas_PRO_WSSoap::getRotasPer(const std::string &SeacAut,
                                                  const std::string &Lote,
                                                  const std::string &status,
                                                  const std::string &codRota,
                                                  const std::string &dateI,
                                                  const std::string &dateF)
{
    std::string value;
    invoke("getRotasPer",
           {in("SeacAut", SeacAut),
            in("Lote", Lote),
            in("status", status),
            in("codRota", codRota),
            in("dateI", dateI),
            in("dateF", dateF)},
           result(value));
    return value;
}

void registerContract(InvokableRegistry &interfaces, std::string_view targetNamespace)
{
    interfaces.registerInterface("VisiLog_Rotas_PRO_WSSoap", targetNamespace, "utf-8");
    interfaces.registerDefaultSoapAction("VisiLog_Rotas_PRO_WSSoap",
                                         std::string(targetNamespace) + "%operationName%");
    interfaces.registerInvokeOptions("VisiLog_Rotas_PRO_WSSoap", ioDocument);
}

void initialization()
{
    if (counter.enter())
        registerContract(InvokableRegistry::instance());
}

void finalization()
{
    counter.leave();
}

} // namespace erp::contracts::U_RoterizacaoVisilogWS
