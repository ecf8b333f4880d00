#include "partners/WS_MDE.h"

#include "soap/UnitCounter.h"

namespace erp::contracts::WS_MDE {

using namespace erp::soap;

namespace {
UnitCounter counter;
}

const RecordInfo &NFeStruct::staticRecordInfo()
{
    static const RecordInfo info
        = makeRecordInfo<NFeStruct>("NFeStruct",
                                    {
                                        field<&NFeStruct::Fchave>("chave"),
                                        field<&NFeStruct::Fsituacao>("situacao"),
                                        field<&NFeStruct::Fserie>("serie"),
                                        field<&NFeStruct::Fdtautorizacao>("dtautorizacao"),
                                        field<&NFeStruct::Fdtemissao>("dtemissao"),
                                        field<&NFeStruct::Fdtcancelamento>("dtcancelamento"),
                                        field<&NFeStruct::Fdocdestinatario>("docdestinatario"),
                                        field<&NFeStruct::Fnomedestinatario>("nomedestinatario"),
                                        field<&NFeStruct::Fcnpj>("cnpj"),
                                        field<&NFeStruct::Fnnf>("nnf"),
                                        field<&NFeStruct::Fcodnf>("codnf"),
                                        field<&NFeStruct::Fxmldestinatario>("xmldestinatario"),
                                        field<&NFeStruct::Feventos>("eventos"),
                                        field<&NFeStruct::Femail>("email"),
                                    });
    return info;
}

IKRX::IKRX(TransportSettings transport,
           const InvokableRegistry &interfaces,
           const RemotableTypeRegistry &types)
    : SoapClient("IKRX", std::move(transport), interfaces, types)
{}

AnyValue IKRX::AS_ApplyUpdates(const std::string &ProviderName,
                               const AnyValue &Delta,
                               std::int32_t MaxErrors,
                               AnyValue &OwnerData,
                               std::int32_t &ErrorCount)
{
    AnyValue value;
    invoke("AS_ApplyUpdates",
           {in("ProviderName", ProviderName),
            in("Delta", Delta),
            in("MaxErrors", MaxErrors),
            inOut("OwnerData", OwnerData),
            out("ErrorCount", ErrorCount)},
           result(value));
    return value;
}

AnyValue IKRX::AS_GetRecords(const std::string &ProviderName,
                             std::int32_t Count,
                             std::int32_t Options,
                             const std::string &CommandText,
                             AnyValue &Params,
                             AnyValue &OwnerData,
                             std::int32_t &RecsOut)
{
    AnyValue value;
    invoke("AS_GetRecords",
           {in("ProviderName", ProviderName),
            in("Count", Count),
            in("Options", Options),
            in("CommandText", CommandText),
            inOut("Params", Params),
            inOut("OwnerData", OwnerData),
            out("RecsOut", RecsOut)},
           result(value));
    return value;
}

AnyValue IKRX::AS_DataRequest(const std::string &ProviderName, const AnyValue &Data)
{
    AnyValue value;
    invoke("AS_DataRequest", {in("ProviderName", ProviderName), in("Data", Data)}, result(value));
    return value;
}

AnyValue IKRX::AS_GetProviderNames()
{
    AnyValue value;
    invoke("AS_GetProviderNames", {}, result(value));
    return value;
}

AnyValue IKRX::AS_GetParams(const std::string &ProviderName, AnyValue &OwnerData)
{
    AnyValue value;
    invoke("AS_GetParams",
           {in("ProviderName", ProviderName), inOut("OwnerData", OwnerData)},
           result(value));
    return value;
}

AnyValue IKRX::AS_RowRequest(const std::string &ProviderName,
                             const AnyValue &Row,
                             std::int32_t RequestType,
                             AnyValue &OwnerData)
{
    AnyValue value;
    invoke("AS_RowRequest",
           {in("ProviderName", ProviderName),
            in("Row", Row),
            in("RequestType", RequestType),
            inOut("OwnerData", OwnerData)},
           result(value));
    return value;
}

void IKRX::AS_Execute(const std::string &ProviderName,
                      const std::string &CommandText,
                      AnyValue &Params,
                      AnyValue &OwnerData)
{
    invoke("AS_Execute",
           {in("ProviderName", ProviderName),
            in("CommandText", CommandText),
            inOut("Params", Params),
            inOut("OwnerData", OwnerData)});
}

std::uint8_t IKRX::XmlArmazenado(const std::string &grupo, const std::string &chave)
{
    std::uint8_t value = 0;
    invoke("XmlArmazenado", {in("grupo", grupo), in("chave", chave)}, result(value));
    return value;
}

NFeStructArray IKRX::ConsultaNotasDestinadas(const std::string &grupo,
                                             const std::string &cnpj,
                                             const std::string &datainicial,
                                             const std::string &datafinal,
                                             std::int32_t limit,
                                             const std::string &customwhere)
{
    NFeStructArray value;
    invoke("ConsultaNotasDestinadas",
           {in("grupo", grupo),
            in("cnpj", cnpj),
            in("datainicial", datainicial),
            in("datafinal", datafinal),
            in("limit", limit),
            in("customwhere", customwhere)},
           result(value));
    return value;
}

void registerContract(InvokableRegistry &interfaces, RemotableTypeRegistry &types)
{
    interfaces.registerInterface("IKRX", kTargetNamespace, "utf-8");
    interfaces.registerDefaultSoapAction("IKRX", "urn:U_KRX-IKRX#%operationName%");
    types.registerXSClass<NFeStruct>(kTypesNamespace, "NFeStruct");
    types.registerXSInfo<NFeStructArray>(kTypesNamespace, "NFeStructArray");
}

void initialization()
{
    if (counter.enter())
        registerContract(InvokableRegistry::instance(), RemotableTypeRegistry::instance());
}

void finalization()
{
    counter.leave();
}

} // namespace erp::contracts::WS_MDE
