/*
 * Maps an NF-e record to its wire form and offers two calls: one answered by a single byte, the
 * other by a list of such records. The record table ties members to element names, the calls tie
 * arguments to parameter names, and registerContract tells the registries which interface, class
 * and array those names belong to. initialization runs that registration on the counter's first
 * entry.
 */
#include "partners/WS_MDE.h"

#include "soap/UnitCounter.h"

namespace erp::contracts::WS_MDE {

using namespace erp::soap;

namespace {
UnitCounter counter;
}

const RecordInfo &NFeStruct::staticRecordInfo()
{
    // A function-local static: the table is built on the first call, and later calls return a
    // reference to the same object. A member added to the class needs an entry here too, at its
    // place in the element order, or the table does not know it.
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
    : DataProviderClient("IKRX", std::move(transport), interfaces, types)
{}

std::uint8_t IKRX::XmlArmazenado(const std::string &grupo, const std::string &chave)
{
    return call<std::uint8_t>("XmlArmazenado", {in("grupo", grupo), in("chave", chave)});
}

NFeStructArray IKRX::ConsultaNotasDestinadas(const std::string &grupo,
                                             const std::string &cnpj,
                                             const std::string &datainicial,
                                             const std::string &datafinal,
                                             std::int32_t limit,
                                             const std::string &customwhere)
{
    return call<NFeStructArray>("ConsultaNotasDestinadas",
                                {in("grupo", grupo),
                                 in("cnpj", cnpj),
                                 in("datainicial", datainicial),
                                 in("datafinal", datafinal),
                                 in("limit", limit),
                                 in("customwhere", customwhere)});
}

void registerContract(InvokableRegistry &interfaces, RemotableTypeRegistry &types)
{
    interfaces.registerInterface("IKRX", kTargetNamespace, "utf-8");
    // The placeholder stands for the called operation, so XmlArmazenado goes out with the action
    // urn:U_KRX-IKRX#XmlArmazenado.
    interfaces.registerDefaultSoapAction("IKRX", "urn:U_KRX-IKRX#%operationName%");
    // The record and its array belong to the types namespace, which differs from the interface's
    // namespace used above.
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
    // Pairs with the enter in initialization; the registrations themselves are not taken back
    // here.
    counter.leave();
}

} // namespace erp::contracts::WS_MDE
