#pragma once

// The NF-e data service: one NF-e by its access key, and a listing by kind and month.

#include "common/ServiceNamespace.h"
#include "soap/InvokableRegistry.h"
#include "soap/SoapClient.h"
#include "soap/TypeRegistry.h"

#include <string>
#include <string_view>

namespace erp::contracts::InvoiceCareServices1 {

/// The text results, each registered under an XML type name of its own.
using ObterDadosNFeResult = erp::soap::NamedText<struct ObterDadosNFeResultTag>;
using ObterListagemNFeResult = erp::soap::NamedText<struct ObterListagemNFeResultTag>;

class InvoiceCareServicesSoap : public erp::soap::SoapClient
{
public:
    explicit InvoiceCareServicesSoap(
        erp::soap::TransportSettings transport = {},
        const erp::soap::InvokableRegistry &interfaces = erp::soap::InvokableRegistry::instance(),
        const erp::soap::RemotableTypeRegistry &types = erp::soap::RemotableTypeRegistry::instance());

    ObterDadosNFeResult ObterDadosNFe(const std::string &userName,
                                      const std::string &Password,
                                      const std::string &chaveNFe);
    ObterListagemNFeResult ObterListagemNFe(const std::string &userName,
                                            const std::string &Password,
                                            std::int32_t tipoNfe,
                                            const std::string &PeriodoMesAno);
};

void registerContract(erp::soap::InvokableRegistry &interfaces,
                      erp::soap::RemotableTypeRegistry &types,
                      std::string_view targetNamespace = kDefaultServiceNamespace);

void initialization();
void finalization();

} // namespace erp::contracts::InvoiceCareServices1
