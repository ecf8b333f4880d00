#pragma once

#include "soap/DataProviderClient.h"
#include "soap/Remotable.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// One address of the postal-code service.
class CepStruct : public erp::soap::Remotable
{
public:
    static const erp::soap::RecordInfo &staticRecordInfo();
    const erp::soap::RecordInfo &recordInfo() const override { return staticRecordInfo(); }

    std::string Fcod_munic;
    std::string Fcep; ///< eight digits
    std::string Fendereco;
    std::string Fuf;
    std::string Fnome_munic;
    std::string Fbairro;
};

using CepStructArray = std::vector<std::unique_ptr<CepStruct>>;

/// The postal-code service's interface (RPC style, SOAP encoding), with the service's remote
/// data-provider calls, which the module never makes.
class IKRXCep : public erp::soap::DataProviderClient
{
public:
    explicit IKRXCep(erp::soap::TransportSettings transport);

    CepStructArray ConsultaCep(const std::string &pHashAut,
                               const std::string &cep,
                               const std::string &pInfo);
    CepStructArray ConsultaEndereco(const std::string &pHashAut,
                                    const std::string &endereco,
                                    const std::string &bairro,
                                    const std::string &nome_munic,
                                    const std::string &uf,
                                    std::int32_t limit,
                                    const std::string &pInfo);
};

/// Registers `IKRXCep`, `CepStruct` and `CepStructArray` with the SOAP runtime (a second
/// registration changes nothing).
void RegistraIKRXCep();

namespace WS_CEP {
/// The unit's initialization at the module's load: registers the contract the first time.
void initialization();
/// The unit's finalization: moves its counter back; nothing is unregistered.
void finalization();
} // namespace WS_CEP

/// The service's interface. An empty address takes the installation's "cep/host" (scheme, host
/// and port); with `UseWSDL` the service description at that address is read for the address of
/// "IKRXCepservice"/"IKRXCepPort", else the messages go straight to the SOAP address.
std::unique_ptr<IKRXCep> GetIKRXCep(bool UseWSDL = false, const QString &Addr = {});
