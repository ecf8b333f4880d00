/*
 * Carries a transaction out as a request of key/value pairs and brings the answer back as a list
 * of the same pairs. The record tables describe both classes to the SOAP layer, and the
 * registrations add what the tables cannot say about execute, its argument and its result.
 */
#include "partners/WS_PamCard.h"

#include "soap/UnitCounter.h"

namespace erp::contracts::WS_PamCard {

using namespace erp::soap;

namespace {
UnitCounter counter;
}

const RecordInfo &fieldTO::staticRecordInfo()
{
    // Each value is paired with its _Specified flag, which the setter raises. Assigning Fkey or
    // Fvalue directly leaves the flag false.
    static const RecordInfo info = makeRecordInfo<fieldTO>(
        "fieldTO",
        {
            field<&fieldTO::Fkey, &fieldTO::Fkey_Specified>("key", IS_OPTN | IS_UNQL),
            field<&fieldTO::Fvalue, &fieldTO::Fvalue_Specified>("value", IS_OPTN | IS_UNQL),
        });
    return info;
}

requestTO::~requestTO()
{
    // The destructor body runs before the members are destroyed, so Ffields is still intact while
    // the table is used to reach it.
    destroyOwned(*this, staticRecordInfo());
}

const RecordInfo &requestTO::staticRecordInfo()
{
    // The unbounded flag makes fields a repeated element: two items give two fields elements side
    // by side.
    static const RecordInfo info = makeRecordInfo<requestTO>(
        "requestTO",
        {
            field<&requestTO::Fcontext, &requestTO::Fcontext_Specified>("context",
                                                                        IS_OPTN | IS_UNQL),
            field<&requestTO::Ffields, &requestTO::Ffields_Specified>("fields",
                                                                      IS_OPTN | IS_UNBD | IS_NLBL
                                                                          | IS_UNQL),
        });
    return info;
}

WSTransacional::WSTransacional(TransportSettings transport,
                               const InvokableRegistry &interfaces,
                               const RemotableTypeRegistry &types)
    : SoapClient("WSTransacional", std::move(transport), interfaces, types)
{}

responseTO WSTransacional::execute(const requestTO *arg0)
{
    return call<responseTO>("execute", {in("arg0", arg0)});
}

void registerContract(InvokableRegistry &interfaces,
                      RemotableTypeRegistry &types,
                      std::string_view targetNamespace)
{
    interfaces.registerInterface("WSTransacional", targetNamespace, "");
    interfaces.registerDefaultSoapAction("WSTransacional", "");
    interfaces.registerInvokeOptions("WSTransacional", ioDocument);
    // The result element is named return, and the parameter entry for return below refers to it by
    // that name; the two must stay equal.
    interfaces.registerMethodInfo("WSTransacional",
                                  "execute",
                                  "",
                                  R"([ReturnName="return"])",
                                  IS_OPTN | IS_UNQL);
    interfaces.registerParamInfo("WSTransacional", "execute", "arg0", "", "", IS_UNQL);
    interfaces.registerParamInfo("WSTransacional",
                                 "execute",
                                 "return",
                                 "",
                                 R"([ArrayItemName="fields"])",
                                 IS_UNQL);
    types.registerXSInfo<responseTO>(targetNamespace, "responseTO");
    types.registerXSClass<requestTO>(targetNamespace, "requestTO");
    // The request's list needs the same item name as the result, because both are the same vector
    // type and travel as repeated fields elements.
    types.registerExternalPropName<requestTO>("fields", R"([ArrayItemName="fields"])");
    types.registerXSClass<fieldTO>(targetNamespace, "fieldTO");
}

void initialization(std::string_view targetNamespace)
{
    if (counter.enter())
        registerContract(InvokableRegistry::instance(),
                         RemotableTypeRegistry::instance(),
                         targetNamespace);
}

void finalization()
{
    counter.leave();
}

} // namespace erp::contracts::WS_PamCard
