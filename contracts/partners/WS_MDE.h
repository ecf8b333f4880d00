#pragma once

// The document server: the application-server calls of a remote data provider, the stored XML
// of a document, and the NF-e addressed to a company. RPC style with SOAP encoding.

#include "soap/DataProviderClient.h"
#include "soap/InvokableRegistry.h"
#include "soap/Remotable.h"
#include "soap/SoapClient.h"
#include "soap/TypeRegistry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace erp::contracts::WS_MDE {

/// The interface's namespace, and the namespace of its record and array.
inline constexpr std::string_view kTargetNamespace = "urn:U_KRX-IKRX";
inline constexpr std::string_view kTypesNamespace = "urn:U_KRX";

/// One NF-e addressed to the company. Plain elements only: every one is written every time, in
/// the declared order; dates travel as text. Owns nothing.
class NFeStruct : public erp::soap::Remotable
{
public:
    static const erp::soap::RecordInfo &staticRecordInfo();
    const erp::soap::RecordInfo &recordInfo() const override { return staticRecordInfo(); }

    std::string Fchave;
    std::string Fsituacao;
    std::string Fserie;
    std::string Fdtautorizacao;
    std::string Fdtemissao;
    std::string Fdtcancelamento;
    std::string Fdocdestinatario;
    std::string Fnomedestinatario;
    std::string Fcnpj;
    std::int32_t Fnnf = 0;
    std::int32_t Fcodnf = 0;
    std::string Fxmldestinatario;
    std::int32_t Feventos = 0;
    std::string Femail;
};
using NFeStructArray = std::vector<std::unique_ptr<NFeStruct>>;

class IKRX : public erp::soap::DataProviderClient
{
public:
    using AnyValue = erp::soap::AnyValue;

    explicit IKRX(
        erp::soap::TransportSettings transport = {},
        const erp::soap::InvokableRegistry &interfaces = erp::soap::InvokableRegistry::instance(),
        const erp::soap::RemotableTypeRegistry &types = erp::soap::RemotableTypeRegistry::instance());

    /// One value from 0 to 255; anything else the peer sends is an error.
    std::uint8_t XmlArmazenado(const std::string &grupo, const std::string &chave);
    NFeStructArray ConsultaNotasDestinadas(const std::string &grupo,
                                           const std::string &cnpj,
                                           const std::string &datainicial,
                                           const std::string &datafinal,
                                           std::int32_t limit,
                                           const std::string &customwhere);
};

void registerContract(erp::soap::InvokableRegistry &interfaces,
                      erp::soap::RemotableTypeRegistry &types);

void initialization();
void finalization();

} // namespace erp::contracts::WS_MDE
