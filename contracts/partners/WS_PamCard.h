#pragma once

// The freight-payment service: one generic operation carrying a transaction as key/value fields.
// Its elements are unqualified and the fields stand without a wrapper element.

#include "soap/InvokableRegistry.h"
#include "soap/Remotable.h"
#include "soap/SoapClient.h"
#include "soap/TypeRegistry.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace erp::contracts::WS_PamCard {

/// The service's own target namespace (configuration; an http URI without a trailing slash).
inline constexpr std::string_view kTargetNamespace = "http://webservice.pamcard.invalid";

/// One key/value pair. Owns nothing.
class fieldTO : public erp::soap::Remotable
{
public:
    static const erp::soap::RecordInfo &staticRecordInfo();
    const erp::soap::RecordInfo &recordInfo() const override { return staticRecordInfo(); }

    const std::string &key() const { return Fkey; }
    void setkey(std::string value)
    {
        Fkey = std::move(value);
        Fkey_Specified = true;
    }
    bool key_Specified() const { return Fkey_Specified; }

    const std::string &value() const { return Fvalue; }
    void setvalue(std::string text)
    {
        Fvalue = std::move(text);
        Fvalue_Specified = true;
    }
    bool value_Specified() const { return Fvalue_Specified; }

    std::string Fkey;
    bool Fkey_Specified = false;
    std::string Fvalue;
    bool Fvalue_Specified = false;
};

/// The fields of a transaction: the result of `execute` and the fields of a `requestTO`.
using responseTO = std::vector<std::unique_ptr<fieldTO>>;

/// The request of one transaction. Owns the items of its fields.
class requestTO : public erp::soap::Remotable
{
public:
    ~requestTO() override;
    static const erp::soap::RecordInfo &staticRecordInfo();
    const erp::soap::RecordInfo &recordInfo() const override { return staticRecordInfo(); }

    const std::string &context() const { return Fcontext; }
    void setcontext(std::string value)
    {
        Fcontext = std::move(value);
        Fcontext_Specified = true;
    }
    bool context_Specified() const { return Fcontext_Specified; }

    const responseTO &fields() const { return Ffields; }
    /// Hands the items held before back to the caller.
    responseTO setfields(responseTO value)
    {
        std::swap(Ffields, value);
        Ffields_Specified = true;
        return value;
    }
    bool fields_Specified() const { return Ffields_Specified; }

    std::string Fcontext;
    bool Fcontext_Specified = false;
    responseTO Ffields;
    bool Ffields_Specified = false;
};

class WSTransacional : public erp::soap::SoapClient
{
public:
    explicit WSTransacional(
        erp::soap::TransportSettings transport = {},
        const erp::soap::InvokableRegistry &interfaces = erp::soap::InvokableRegistry::instance(),
        const erp::soap::RemotableTypeRegistry &types = erp::soap::RemotableTypeRegistry::instance());

    /// `arg0` stays the caller's; the result's items are the caller's to keep.
    responseTO execute(const requestTO *arg0);
};

void registerContract(erp::soap::InvokableRegistry &interfaces,
                      erp::soap::RemotableTypeRegistry &types,
                      std::string_view targetNamespace = kTargetNamespace);

/// `targetNamespace` is the installation's, when it sets one.
void initialization(std::string_view targetNamespace = kTargetNamespace);
void finalization();

} // namespace erp::contracts::WS_PamCard
