#include "SiviraFullWebService.h"

#include "soap/UnitCounter.h"

namespace erp::contracts::tracking {

using namespace erp::soap;

namespace {
UnitCounter counter;
}

SiviraFullWebServiceSoap::SiviraFullWebServiceSoap(TransportSettings transport,
                                                   const InvokableRegistry &interfaces,
                                                   const RemotableTypeRegistry &types)
    : SoapClient("SiviraFullWebServiceSoap", std::move(transport), interfaces, types)
{}

std::unique_ptr<sgrAdicionarProgramacaoResult> SiviraFullWebServiceSoap::sgrImportarProgramacao(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJUnidade,
    std::int32_t IdUnidade,
    const programacao *programacao)
{
    std::unique_ptr<sgrAdicionarProgramacaoResult> value;
    invoke("sgrImportarProgramacao",
           {in("Login", Login),
            in("Senha", Senha),
            in("CNPJUnidade", CNPJUnidade),
            in("IdUnidade", IdUnidade),
            in("programacao", programacao)},
           result(value));
    return value;
}

std::unique_ptr<sgrAdicionarProgramacaoResult> SiviraFullWebServiceSoap::sgrAdicionarProgramacao(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJUnidade,
    std::int32_t IdUnidade,
    const programacao *programacao)
{
    std::unique_ptr<sgrAdicionarProgramacaoResult> value;
    invoke("sgrAdicionarProgramacao",
           {in("Login", Login),
            in("Senha", Senha),
            in("CNPJUnidade", CNPJUnidade),
            in("IdUnidade", IdUnidade),
            in("programacao", programacao)},
           result(value));
    return value;
}

std::unique_ptr<sgrCancelaProgramacaoResult> SiviraFullWebServiceSoap::sgrCancelaProgramacao(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJUnidade,
    std::int32_t IdUnidade,
    const std::string &cdProgramacao,
    const std::string &cdMotivoCancelaProg,
    const std::string &dsDetalhamentoCancela,
    const std::string &dsEmail)
{
    std::unique_ptr<sgrCancelaProgramacaoResult> value;
    invoke("sgrCancelaProgramacao",
           {in("Login", Login),
            in("Senha", Senha),
            in("CNPJUnidade", CNPJUnidade),
            in("IdUnidade", IdUnidade),
            in("cdProgramacao", cdProgramacao),
            in("cdMotivoCancelaProg", cdMotivoCancelaProg),
            in("dsDetalhamentoCancela", dsDetalhamentoCancela),
            in("dsEmail", dsEmail)},
           result(value));
    return value;
}

std::unique_ptr<sgrEditarProgramacaoResult> SiviraFullWebServiceSoap::sgrEditarProgramacao(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJUnidade,
    std::int32_t IdUnidade,
    const programacao *programacao)
{
    std::unique_ptr<sgrEditarProgramacaoResult> value;
    invoke("sgrEditarProgramacao",
           {in("Login", Login),
            in("Senha", Senha),
            in("CNPJUnidade", CNPJUnidade),
            in("IdUnidade", IdUnidade),
            in("programacao", programacao)},
           result(value));
    return value;
}

std::unique_ptr<sgrRetornaReservasClienteResult> SiviraFullWebServiceSoap::sgrRetornaReservasCliente(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJUnidade,
    std::int32_t IdUnidade,
    const erp::soap::XSDateTime &dtInicial,
    const erp::soap::XSDateTime &dtFinal)
{
    const auto dtInicialValue = std::make_unique<XSDateTime>(dtInicial);
    const auto dtFinalValue = std::make_unique<XSDateTime>(dtFinal);
    std::unique_ptr<sgrRetornaReservasClienteResult> value;
    invoke("sgrRetornaReservasCliente",
           {in("Login", Login),
            in("Senha", Senha),
            in("CNPJUnidade", CNPJUnidade),
            in("IdUnidade", IdUnidade),
            in("dtInicial", dtInicialValue),
            in("dtFinal", dtFinalValue)},
           result(value));
    return value;
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::Autenticar(const std::string &Login,
                                                              const std::string &Senha)
{
    std::unique_ptr<Retorno> value;
    invoke("Autenticar", {in("Login", Login), in("Senha", Senha)}, result(value));
    return value;
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarViagem(const std::string &Login,
                                                                  const std::string &Senha,
                                                                  const Viagem *Viagem)
{
    std::unique_ptr<Retorno> value;
    invoke("ImportarViagem",
           {in("Login", Login), in("Senha", Senha), in("Viagem", Viagem)},
           result(value));
    return value;
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarVendedor(const std::string &Login,
                                                                    const std::string &Senha,
                                                                    const Pessoa *Vendedor)
{
    std::unique_ptr<Retorno> value;
    invoke("ImportarVendedor",
           {in("Login", Login), in("Senha", Senha), in("Vendedor", Vendedor)},
           result(value));
    return value;
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarGerente(const std::string &Login,
                                                                   const std::string &Senha,
                                                                   const Pessoa *Gerente)
{
    std::unique_ptr<Retorno> value;
    invoke("ImportarGerente",
           {in("Login", Login), in("Senha", Senha), in("Gerente", Gerente)},
           result(value));
    return value;
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarSupervisor(const std::string &Login,
                                                                      const std::string &Senha,
                                                                      const Pessoa *Supervisor)
{
    std::unique_ptr<Retorno> value;
    invoke("ImportarSupervisor",
           {in("Login", Login), in("Senha", Senha), in("Supervisor", Supervisor)},
           result(value));
    return value;
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarPromotor(const std::string &Login,
                                                                    const std::string &Senha,
                                                                    const Pessoa *Promotor)
{
    std::unique_ptr<Retorno> value;
    invoke("ImportarPromotor",
           {in("Login", Login), in("Senha", Senha), in("Promotor", Promotor)},
           result(value));
    return value;
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarMotorista(const std::string &Login,
                                                                     const std::string &Senha,
                                                                     const Motorista *Motorista)
{
    std::unique_ptr<Retorno> value;
    invoke("ImportarMotorista",
           {in("Login", Login), in("Senha", Senha), in("Motorista", Motorista)},
           result(value));
    return value;
}

void SiviraFullWebServiceSoap::GravarLog(const std::string &Login,
                                         const std::string &Senha,
                                         const std::string &Texto,
                                         const std::string &Arquivo)
{
    invoke("GravarLog",
           {in("Login", Login), in("Senha", Senha), in("Texto", Texto), in("Arquivo", Arquivo)});
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarCliente(const std::string &Login,
                                                                   const std::string &Senha,
                                                                   const Cliente *Cliente)
{
    std::unique_ptr<Retorno> value;
    invoke("ImportarCliente",
           {in("Login", Login), in("Senha", Senha), in("Cliente", Cliente)},
           result(value));
    return value;
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarTransportadora(
    const std::string &Login, const std::string &Senha, const Transportadora *Transportadora)
{
    std::unique_ptr<Retorno> value;
    invoke("ImportarTransportadora",
           {in("Login", Login), in("Senha", Senha), in("Transportadora", Transportadora)},
           result(value));
    return value;
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarProduto(const std::string &Login,
                                                                   const std::string &Senha,
                                                                   const Produto *Produto)
{
    std::unique_ptr<Retorno> value;
    invoke("ImportarProduto",
           {in("Login", Login), in("Senha", Senha), in("Produto", Produto)},
           result(value));
    return value;
}

ArrayOfRetornoDevolucao SiviraFullWebServiceSoap::RetornarViagemDevolucao(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJEmissor,
    bool viagemFechadas,
    bool viagensCanceladas,
    std::int32_t periodoHoras)
{
    ArrayOfRetornoDevolucao value;
    invoke("RetornarViagemDevolucao",
           {in("Login", Login),
            in("Senha", Senha),
            in("CNPJEmissor", CNPJEmissor),
            in("viagemFechadas", viagemFechadas),
            in("viagensCanceladas", viagensCanceladas),
            in("periodoHoras", periodoHoras)},
           result(value));
    return value;
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::CancelarViagem(const std::string &Login,
                                                                  const std::string &Senha,
                                                                  std::int32_t IdViagem,
                                                                  const std::string &Identificador,
                                                                  const std::string &Cnpj,
                                                                  const std::string &Anomalia)
{
    std::unique_ptr<Retorno> value;
    invoke("CancelarViagem",
           {in("Login", Login),
            in("Senha", Senha),
            in("IdViagem", IdViagem),
            in("Identificador", Identificador),
            in("Cnpj", Cnpj),
            in("Anomalia", Anomalia)},
           result(value));
    return value;
}

ArrayOfIndicadores SiviraFullWebServiceSoap::ConsultaIndicadores(
    const std::string &Login,
    const std::string &Senha,
    std::int32_t IdUnidade,
    const std::string &TipoRetorno,
    const std::string &CNPJTransportadora,
    const erp::soap::XSDateTime &InicioPeriodo,
    const erp::soap::XSDateTime &FimPeriodo)
{
    const auto InicioPeriodoValue = std::make_unique<XSDateTime>(InicioPeriodo);
    const auto FimPeriodoValue = std::make_unique<XSDateTime>(FimPeriodo);
    ArrayOfIndicadores value;
    invoke("ConsultaIndicadores",
           {in("Login", Login),
            in("Senha", Senha),
            in("IdUnidade", IdUnidade),
            in("TipoRetorno", TipoRetorno),
            in("CNPJTransportadora", CNPJTransportadora),
            in("InicioPeriodo", InicioPeriodoValue),
            in("FimPeriodo", FimPeriodoValue)},
           result(value));
    return value;
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarRoteiroViagem(
    const std::string &Login, const std::string &Senha, const RoteiroViagem *Roteiro)
{
    std::unique_ptr<Retorno> value;
    invoke("ImportarRoteiroViagem",
           {in("Login", Login), in("Senha", Senha), in("Roteiro", Roteiro)},
           result(value));
    return value;
}

ArrayOfAnomalia SiviraFullWebServiceSoap::RetornarAnomalias(const std::string &Login,
                                                            const std::string &Senha,
                                                            const std::string &CNPJEmissor,
                                                            bool viagemFechadas,
                                                            bool viagensCanceladas,
                                                            std::int32_t periodoHoras)
{
    ArrayOfAnomalia value;
    invoke("RetornarAnomalias",
           {in("Login", Login),
            in("Senha", Senha),
            in("CNPJEmissor", CNPJEmissor),
            in("viagemFechadas", viagemFechadas),
            in("viagensCanceladas", viagensCanceladas),
            in("periodoHoras", periodoHoras)},
           result(value));
    return value;
}

ArrayOfNotaEntregue SiviraFullWebServiceSoap::RetornarNFsEntregues(const std::string &Login,
                                                                   const std::string &Senha,
                                                                   const std::string &CNPJEmissor,
                                                                   bool viagemFechadas,
                                                                   std::int32_t periodoHoras)
{
    ArrayOfNotaEntregue value;
    invoke("RetornarNFsEntregues",
           {in("Login", Login),
            in("Senha", Senha),
            in("CNPJEmissor", CNPJEmissor),
            in("viagemFechadas", viagemFechadas),
            in("periodoHoras", periodoHoras)},
           result(value));
    return value;
}

std::unique_ptr<StatusVeiculo> SiviraFullWebServiceSoap::RetornarStatusVeiculo(
    const std::string &Login, const std::string &Senha, const std::string &Placa)
{
    std::unique_ptr<StatusVeiculo> value;
    invoke("RetornarStatusVeiculo",
           {in("Login", Login), in("Senha", Senha), in("Placa", Placa)},
           result(value));
    return value;
}

std::unique_ptr<StatusVeiculo> SiviraFullWebServiceSoap::ConsultarPlacaDisponivel(
    const std::string &Login, const std::string &Senha, const std::string &Placa)
{
    std::unique_ptr<StatusVeiculo> value;
    invoke("ConsultarPlacaDisponivel",
           {in("Login", Login), in("Senha", Senha), in("Placa", Placa)},
           result(value));
    return value;
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarViagemFaturada(const std::string &Login,
                                                                          const std::string &Senha,
                                                                          const Viagem *Viagem)
{
    std::unique_ptr<Retorno> value;
    invoke("ImportarViagemFaturada",
           {in("Login", Login), in("Senha", Senha), in("Viagem", Viagem)},
           result(value));
    return value;
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarViagemPlanejada(
    const std::string &Login, const std::string &Senha, const ViagemPlanejada *ViagemPlanejada)
{
    std::unique_ptr<Retorno> value;
    invoke("ImportarViagemPlanejada",
           {in("Login", Login), in("Senha", Senha), in("ViagemPlanejada", ViagemPlanejada)},
           result(value));
    return value;
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::CancelarViagemPlanejada(
    const std::string &Login,
    const std::string &Senha,
    std::int32_t IdViagem,
    const std::string &Identificador,
    const std::string &Anomalia)
{
    std::unique_ptr<Retorno> value;
    invoke("CancelarViagemPlanejada",
           {in("Login", Login),
            in("Senha", Senha),
            in("IdViagem", IdViagem),
            in("Identificador", Identificador),
            in("Anomalia", Anomalia)},
           result(value));
    return value;
}

SiviraFullWebServiceHttp::SiviraFullWebServiceHttp(std::string interfaceName,
                                                   TransportSettings transport,
                                                   const InvokableRegistry &interfaces,
                                                   const RemotableTypeRegistry &types)
    : SoapClient(std::move(interfaceName), std::move(transport), interfaces, types)
{}

SiviraFullWebServiceHttpGet::SiviraFullWebServiceHttpGet(TransportSettings transport,
                                                         const InvokableRegistry &interfaces,
                                                         const RemotableTypeRegistry &types)
    : SiviraFullWebServiceHttp("SiviraFullWebServiceHttpGet",
                               std::move(transport),
                               interfaces,
                               types)
{}

SiviraFullWebServiceHttpPost::SiviraFullWebServiceHttpPost(TransportSettings transport,
                                                           const InvokableRegistry &interfaces,
                                                           const RemotableTypeRegistry &types)
    : SiviraFullWebServiceHttp("SiviraFullWebServiceHttpPost",
                               std::move(transport),
                               interfaces,
                               types)
{}

std::unique_ptr<sgrCancelaProgramacaoResultElement> SiviraFullWebServiceHttp::sgrCancelaProgramacao(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJUnidade,
    const std::string &IdUnidade,
    const std::string &cdProgramacao,
    const std::string &cdMotivoCancelaProg,
    const std::string &dsDetalhamentoCancela,
    const std::string &dsEmail)
{
    std::unique_ptr<sgrCancelaProgramacaoResultElement> value;
    invoke("sgrCancelaProgramacao",
           {in("Login", Login),
            in("Senha", Senha),
            in("CNPJUnidade", CNPJUnidade),
            in("IdUnidade", IdUnidade),
            in("cdProgramacao", cdProgramacao),
            in("cdMotivoCancelaProg", cdMotivoCancelaProg),
            in("dsDetalhamentoCancela", dsDetalhamentoCancela),
            in("dsEmail", dsEmail)},
           result(value));
    return value;
}

std::unique_ptr<sgrRetornaReservasClienteResultElement>
SiviraFullWebServiceHttp::sgrRetornaReservasCliente(const std::string &Login,
                                                    const std::string &Senha,
                                                    const std::string &CNPJUnidade,
                                                    const std::string &IdUnidade,
                                                    const std::string &dtInicial,
                                                    const std::string &dtFinal)
{
    std::unique_ptr<sgrRetornaReservasClienteResultElement> value;
    invoke("sgrRetornaReservasCliente",
           {in("Login", Login),
            in("Senha", Senha),
            in("CNPJUnidade", CNPJUnidade),
            in("IdUnidade", IdUnidade),
            in("dtInicial", dtInicial),
            in("dtFinal", dtFinal)},
           result(value));
    return value;
}

std::unique_ptr<RetornoElement> SiviraFullWebServiceHttp::Autenticar(const std::string &Login,
                                                                     const std::string &Senha)
{
    std::unique_ptr<RetornoElement> value;
    invoke("Autenticar", {in("Login", Login), in("Senha", Senha)}, result(value));
    return value;
}

void SiviraFullWebServiceHttp::GravarLog(const std::string &Login,
                                         const std::string &Senha,
                                         const std::string &Texto,
                                         const std::string &Arquivo)
{
    invoke("GravarLog",
           {in("Login", Login), in("Senha", Senha), in("Texto", Texto), in("Arquivo", Arquivo)});
}

HttpArrayOfRetornoDevolucao SiviraFullWebServiceHttp::RetornarViagemDevolucao(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJEmissor,
    const std::string &viagemFechadas,
    const std::string &viagensCanceladas,
    const std::string &periodoHoras)
{
    HttpArrayOfRetornoDevolucao value;
    invoke("RetornarViagemDevolucao",
           {in("Login", Login),
            in("Senha", Senha),
            in("CNPJEmissor", CNPJEmissor),
            in("viagemFechadas", viagemFechadas),
            in("viagensCanceladas", viagensCanceladas),
            in("periodoHoras", periodoHoras)},
           result(value));
    return value;
}

std::unique_ptr<RetornoElement> SiviraFullWebServiceHttp::CancelarViagem(
    const std::string &Login,
    const std::string &Senha,
    const std::string &IdViagem,
    const std::string &Identificador,
    const std::string &Cnpj,
    const std::string &Anomalia)
{
    std::unique_ptr<RetornoElement> value;
    invoke("CancelarViagem",
           {in("Login", Login),
            in("Senha", Senha),
            in("IdViagem", IdViagem),
            in("Identificador", Identificador),
            in("Cnpj", Cnpj),
            in("Anomalia", Anomalia)},
           result(value));
    return value;
}

HttpArrayOfAnomalia SiviraFullWebServiceHttp::RetornarAnomalias(const std::string &Login,
                                                                const std::string &Senha,
                                                                const std::string &CNPJEmissor,
                                                                const std::string &viagemFechadas,
                                                                const std::string &viagensCanceladas,
                                                                const std::string &periodoHoras)
{
    HttpArrayOfAnomalia value;
    invoke("RetornarAnomalias",
           {in("Login", Login),
            in("Senha", Senha),
            in("CNPJEmissor", CNPJEmissor),
            in("viagemFechadas", viagemFechadas),
            in("viagensCanceladas", viagensCanceladas),
            in("periodoHoras", periodoHoras)},
           result(value));
    return value;
}

HttpArrayOfNotaEntregue SiviraFullWebServiceHttp::RetornarNFsEntregues(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJEmissor,
    const std::string &viagemFechadas,
    const std::string &periodoHoras)
{
    HttpArrayOfNotaEntregue value;
    invoke("RetornarNFsEntregues",
           {in("Login", Login),
            in("Senha", Senha),
            in("CNPJEmissor", CNPJEmissor),
            in("viagemFechadas", viagemFechadas),
            in("periodoHoras", periodoHoras)},
           result(value));
    return value;
}

std::unique_ptr<StatusVeiculoElement> SiviraFullWebServiceHttp::RetornarStatusVeiculo(
    const std::string &Login, const std::string &Senha, const std::string &Placa)
{
    std::unique_ptr<StatusVeiculoElement> value;
    invoke("RetornarStatusVeiculo",
           {in("Login", Login), in("Senha", Senha), in("Placa", Placa)},
           result(value));
    return value;
}

std::unique_ptr<StatusVeiculoElement> SiviraFullWebServiceHttp::ConsultarPlacaDisponivel(
    const std::string &Login, const std::string &Senha, const std::string &Placa)
{
    std::unique_ptr<StatusVeiculoElement> value;
    invoke("ConsultarPlacaDisponivel",
           {in("Login", Login), in("Senha", Senha), in("Placa", Placa)},
           result(value));
    return value;
}

std::unique_ptr<RetornoElement> SiviraFullWebServiceHttp::CancelarViagemPlanejada(
    const std::string &Login,
    const std::string &Senha,
    const std::string &IdViagem,
    const std::string &Identificador,
    const std::string &Anomalia)
{
    std::unique_ptr<RetornoElement> value;
    invoke("CancelarViagemPlanejada",
           {in("Login", Login),
            in("Senha", Senha),
            in("IdViagem", IdViagem),
            in("Identificador", Identificador),
            in("Anomalia", Anomalia)},
           result(value));
    return value;
}

void registerContract(InvokableRegistry &interfaces,
                      RemotableTypeRegistry &types,
                      std::string_view targetNamespace)
{
    // No method or parameter information: parameters are plain elements of the target namespace
    // and the result is the one child of the response wrapper.
    interfaces.registerInterface("SiviraFullWebServiceSoap", targetNamespace, "utf-8");
    interfaces.registerDefaultSoapAction("SiviraFullWebServiceSoap",
                                         std::string(targetNamespace) + "/%operationName%");
    interfaces.registerInvokeOptions("SiviraFullWebServiceSoap", ioDocument);
    for (const char *name : {"SiviraFullWebServiceHttpGet", "SiviraFullWebServiceHttpPost"}) {
        interfaces.registerInterface(name, targetNamespace, "utf-8");
        interfaces.registerDefaultSoapAction(name, "");
    }
    RegisterTrackingTypes(types, targetNamespace);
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

} // namespace erp::contracts::tracking
