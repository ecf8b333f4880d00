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
    return call<std::unique_ptr<sgrAdicionarProgramacaoResult>>("sgrImportarProgramacao",
                                                                {in("Login", Login),
                                                                 in("Senha", Senha),
                                                                 in("CNPJUnidade", CNPJUnidade),
                                                                 in("IdUnidade", IdUnidade),
                                                                 in("programacao", programacao)});
}

std::unique_ptr<sgrAdicionarProgramacaoResult> SiviraFullWebServiceSoap::sgrAdicionarProgramacao(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJUnidade,
    std::int32_t IdUnidade,
    const programacao *programacao)
{
    return call<std::unique_ptr<sgrAdicionarProgramacaoResult>>("sgrAdicionarProgramacao",
                                                                {in("Login", Login),
                                                                 in("Senha", Senha),
                                                                 in("CNPJUnidade", CNPJUnidade),
                                                                 in("IdUnidade", IdUnidade),
                                                                 in("programacao", programacao)});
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
    return call<std::unique_ptr<sgrCancelaProgramacaoResult>>("sgrCancelaProgramacao",
                                                              {in("Login", Login),
                                                               in("Senha", Senha),
                                                               in("CNPJUnidade", CNPJUnidade),
                                                               in("IdUnidade", IdUnidade),
                                                               in("cdProgramacao", cdProgramacao),
                                                               in("cdMotivoCancelaProg",
                                                                  cdMotivoCancelaProg),
                                                               in("dsDetalhamentoCancela",
                                                                  dsDetalhamentoCancela),
                                                               in("dsEmail", dsEmail)});
}

std::unique_ptr<sgrEditarProgramacaoResult> SiviraFullWebServiceSoap::sgrEditarProgramacao(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJUnidade,
    std::int32_t IdUnidade,
    const programacao *programacao)
{
    return call<std::unique_ptr<sgrEditarProgramacaoResult>>("sgrEditarProgramacao",
                                                             {in("Login", Login),
                                                              in("Senha", Senha),
                                                              in("CNPJUnidade", CNPJUnidade),
                                                              in("IdUnidade", IdUnidade),
                                                              in("programacao", programacao)});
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
    return call<std::unique_ptr<sgrRetornaReservasClienteResult>>("sgrRetornaReservasCliente",
                                                                  {in("Login", Login),
                                                                   in("Senha", Senha),
                                                                   in("CNPJUnidade", CNPJUnidade),
                                                                   in("IdUnidade", IdUnidade),
                                                                   in("dtInicial", dtInicialValue),
                                                                   in("dtFinal", dtFinalValue)});
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::Autenticar(const std::string &Login,
                                                              const std::string &Senha)
{
    return call<std::unique_ptr<Retorno>>("Autenticar", {in("Login", Login), in("Senha", Senha)});
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarViagem(const std::string &Login,
                                                                  const std::string &Senha,
                                                                  const Viagem *Viagem)
{
    return call<std::unique_ptr<Retorno>>("ImportarViagem",
                                          {in("Login", Login),
                                           in("Senha", Senha),
                                           in("Viagem", Viagem)});
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarVendedor(const std::string &Login,
                                                                    const std::string &Senha,
                                                                    const Pessoa *Vendedor)
{
    return call<std::unique_ptr<Retorno>>("ImportarVendedor",
                                          {in("Login", Login),
                                           in("Senha", Senha),
                                           in("Vendedor", Vendedor)});
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarGerente(const std::string &Login,
                                                                   const std::string &Senha,
                                                                   const Pessoa *Gerente)
{
    return call<std::unique_ptr<Retorno>>("ImportarGerente",
                                          {in("Login", Login),
                                           in("Senha", Senha),
                                           in("Gerente", Gerente)});
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarSupervisor(const std::string &Login,
                                                                      const std::string &Senha,
                                                                      const Pessoa *Supervisor)
{
    return call<std::unique_ptr<Retorno>>("ImportarSupervisor",
                                          {in("Login", Login),
                                           in("Senha", Senha),
                                           in("Supervisor", Supervisor)});
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarPromotor(const std::string &Login,
                                                                    const std::string &Senha,
                                                                    const Pessoa *Promotor)
{
    return call<std::unique_ptr<Retorno>>("ImportarPromotor",
                                          {in("Login", Login),
                                           in("Senha", Senha),
                                           in("Promotor", Promotor)});
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarMotorista(const std::string &Login,
                                                                     const std::string &Senha,
                                                                     const Motorista *Motorista)
{
    return call<std::unique_ptr<Retorno>>("ImportarMotorista",
                                          {in("Login", Login),
                                           in("Senha", Senha),
                                           in("Motorista", Motorista)});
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
    return call<std::unique_ptr<Retorno>>("ImportarCliente",
                                          {in("Login", Login),
                                           in("Senha", Senha),
                                           in("Cliente", Cliente)});
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarTransportadora(
    const std::string &Login, const std::string &Senha, const Transportadora *Transportadora)
{
    return call<std::unique_ptr<Retorno>>("ImportarTransportadora",
                                          {in("Login", Login),
                                           in("Senha", Senha),
                                           in("Transportadora", Transportadora)});
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarProduto(const std::string &Login,
                                                                   const std::string &Senha,
                                                                   const Produto *Produto)
{
    return call<std::unique_ptr<Retorno>>("ImportarProduto",
                                          {in("Login", Login),
                                           in("Senha", Senha),
                                           in("Produto", Produto)});
}

ArrayOfRetornoDevolucao SiviraFullWebServiceSoap::RetornarViagemDevolucao(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJEmissor,
    bool viagemFechadas,
    bool viagensCanceladas,
    std::int32_t periodoHoras)
{
    return call<ArrayOfRetornoDevolucao>("RetornarViagemDevolucao",
                                         {in("Login", Login),
                                          in("Senha", Senha),
                                          in("CNPJEmissor", CNPJEmissor),
                                          in("viagemFechadas", viagemFechadas),
                                          in("viagensCanceladas", viagensCanceladas),
                                          in("periodoHoras", periodoHoras)});
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::CancelarViagem(const std::string &Login,
                                                                  const std::string &Senha,
                                                                  std::int32_t IdViagem,
                                                                  const std::string &Identificador,
                                                                  const std::string &Cnpj,
                                                                  const std::string &Anomalia)
{
    return call<std::unique_ptr<Retorno>>("CancelarViagem",
                                          {in("Login", Login),
                                           in("Senha", Senha),
                                           in("IdViagem", IdViagem),
                                           in("Identificador", Identificador),
                                           in("Cnpj", Cnpj),
                                           in("Anomalia", Anomalia)});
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
    return call<ArrayOfIndicadores>("ConsultaIndicadores",
                                    {in("Login", Login),
                                     in("Senha", Senha),
                                     in("IdUnidade", IdUnidade),
                                     in("TipoRetorno", TipoRetorno),
                                     in("CNPJTransportadora", CNPJTransportadora),
                                     in("InicioPeriodo", InicioPeriodoValue),
                                     in("FimPeriodo", FimPeriodoValue)});
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarRoteiroViagem(
    const std::string &Login, const std::string &Senha, const RoteiroViagem *Roteiro)
{
    return call<std::unique_ptr<Retorno>>("ImportarRoteiroViagem",
                                          {in("Login", Login),
                                           in("Senha", Senha),
                                           in("Roteiro", Roteiro)});
}

ArrayOfAnomalia SiviraFullWebServiceSoap::RetornarAnomalias(const std::string &Login,
                                                            const std::string &Senha,
                                                            const std::string &CNPJEmissor,
                                                            bool viagemFechadas,
                                                            bool viagensCanceladas,
                                                            std::int32_t periodoHoras)
{
    return call<ArrayOfAnomalia>("RetornarAnomalias",
                                 {in("Login", Login),
                                  in("Senha", Senha),
                                  in("CNPJEmissor", CNPJEmissor),
                                  in("viagemFechadas", viagemFechadas),
                                  in("viagensCanceladas", viagensCanceladas),
                                  in("periodoHoras", periodoHoras)});
}

ArrayOfNotaEntregue SiviraFullWebServiceSoap::RetornarNFsEntregues(const std::string &Login,
                                                                   const std::string &Senha,
                                                                   const std::string &CNPJEmissor,
                                                                   bool viagemFechadas,
                                                                   std::int32_t periodoHoras)
{
    return call<ArrayOfNotaEntregue>("RetornarNFsEntregues",
                                     {in("Login", Login),
                                      in("Senha", Senha),
                                      in("CNPJEmissor", CNPJEmissor),
                                      in("viagemFechadas", viagemFechadas),
                                      in("periodoHoras", periodoHoras)});
}

std::unique_ptr<StatusVeiculo> SiviraFullWebServiceSoap::RetornarStatusVeiculo(
    const std::string &Login, const std::string &Senha, const std::string &Placa)
{
    return call<std::unique_ptr<StatusVeiculo>>("RetornarStatusVeiculo",
                                                {in("Login", Login),
                                                 in("Senha", Senha),
                                                 in("Placa", Placa)});
}

std::unique_ptr<StatusVeiculo> SiviraFullWebServiceSoap::ConsultarPlacaDisponivel(
    const std::string &Login, const std::string &Senha, const std::string &Placa)
{
    return call<std::unique_ptr<StatusVeiculo>>("ConsultarPlacaDisponivel",
                                                {in("Login", Login),
                                                 in("Senha", Senha),
                                                 in("Placa", Placa)});
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarViagemFaturada(const std::string &Login,
                                                                          const std::string &Senha,
                                                                          const Viagem *Viagem)
{
    return call<std::unique_ptr<Retorno>>("ImportarViagemFaturada",
                                          {in("Login", Login),
                                           in("Senha", Senha),
                                           in("Viagem", Viagem)});
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarViagemPlanejada(
    const std::string &Login, const std::string &Senha, const ViagemPlanejada *ViagemPlanejada)
{
    return call<std::unique_ptr<Retorno>>("ImportarViagemPlanejada",
                                          {in("Login", Login),
                                           in("Senha", Senha),
                                           in("ViagemPlanejada", ViagemPlanejada)});
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::CancelarViagemPlanejada(
    const std::string &Login,
    const std::string &Senha,
    std::int32_t IdViagem,
    const std::string &Identificador,
    const std::string &Anomalia)
{
    return call<std::unique_ptr<Retorno>>("CancelarViagemPlanejada",
                                          {in("Login", Login),
                                           in("Senha", Senha),
                                           in("IdViagem", IdViagem),
                                           in("Identificador", Identificador),
                                           in("Anomalia", Anomalia)});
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
    return call<std::unique_ptr<sgrCancelaProgramacaoResultElement>>("sgrCancelaProgramacao",
                                                                     {in("Login", Login),
                                                                      in("Senha", Senha),
                                                                      in("CNPJUnidade", CNPJUnidade),
                                                                      in("IdUnidade", IdUnidade),
                                                                      in("cdProgramacao",
                                                                         cdProgramacao),
                                                                      in("cdMotivoCancelaProg",
                                                                         cdMotivoCancelaProg),
                                                                      in("dsDetalhamentoCancela",
                                                                         dsDetalhamentoCancela),
                                                                      in("dsEmail", dsEmail)});
}

std::unique_ptr<sgrRetornaReservasClienteResultElement>
SiviraFullWebServiceHttp::sgrRetornaReservasCliente(const std::string &Login,
                                                    const std::string &Senha,
                                                    const std::string &CNPJUnidade,
                                                    const std::string &IdUnidade,
                                                    const std::string &dtInicial,
                                                    const std::string &dtFinal)
{
    return call<std::unique_ptr<sgrRetornaReservasClienteResultElement>>(
        "sgrRetornaReservasCliente",
        {in("Login", Login),
         in("Senha", Senha),
         in("CNPJUnidade", CNPJUnidade),
         in("IdUnidade", IdUnidade),
         in("dtInicial", dtInicial),
         in("dtFinal", dtFinal)});
}

std::unique_ptr<RetornoElement> SiviraFullWebServiceHttp::Autenticar(const std::string &Login,
                                                                     const std::string &Senha)
{
    return call<std::unique_ptr<RetornoElement>>("Autenticar",
                                                 {in("Login", Login), in("Senha", Senha)});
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
    return call<HttpArrayOfRetornoDevolucao>("RetornarViagemDevolucao",
                                             {in("Login", Login),
                                              in("Senha", Senha),
                                              in("CNPJEmissor", CNPJEmissor),
                                              in("viagemFechadas", viagemFechadas),
                                              in("viagensCanceladas", viagensCanceladas),
                                              in("periodoHoras", periodoHoras)});
}

std::unique_ptr<RetornoElement> SiviraFullWebServiceHttp::CancelarViagem(
    const std::string &Login,
    const std::string &Senha,
    const std::string &IdViagem,
    const std::string &Identificador,
    const std::string &Cnpj,
    const std::string &Anomalia)
{
    return call<std::unique_ptr<RetornoElement>>("CancelarViagem",
                                                 {in("Login", Login),
                                                  in("Senha", Senha),
                                                  in("IdViagem", IdViagem),
                                                  in("Identificador", Identificador),
                                                  in("Cnpj", Cnpj),
                                                  in("Anomalia", Anomalia)});
}

HttpArrayOfAnomalia SiviraFullWebServiceHttp::RetornarAnomalias(const std::string &Login,
                                                                const std::string &Senha,
                                                                const std::string &CNPJEmissor,
                                                                const std::string &viagemFechadas,
                                                                const std::string &viagensCanceladas,
                                                                const std::string &periodoHoras)
{
    return call<HttpArrayOfAnomalia>("RetornarAnomalias",
                                     {in("Login", Login),
                                      in("Senha", Senha),
                                      in("CNPJEmissor", CNPJEmissor),
                                      in("viagemFechadas", viagemFechadas),
                                      in("viagensCanceladas", viagensCanceladas),
                                      in("periodoHoras", periodoHoras)});
}

HttpArrayOfNotaEntregue SiviraFullWebServiceHttp::RetornarNFsEntregues(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJEmissor,
    const std::string &viagemFechadas,
    const std::string &periodoHoras)
{
    return call<HttpArrayOfNotaEntregue>("RetornarNFsEntregues",
                                         {in("Login", Login),
                                          in("Senha", Senha),
                                          in("CNPJEmissor", CNPJEmissor),
                                          in("viagemFechadas", viagemFechadas),
                                          in("periodoHoras", periodoHoras)});
}

std::unique_ptr<StatusVeiculoElement> SiviraFullWebServiceHttp::RetornarStatusVeiculo(
    const std::string &Login, const std::string &Senha, const std::string &Placa)
{
    return call<std::unique_ptr<StatusVeiculoElement>>("RetornarStatusVeiculo",
                                                       {in("Login", Login),
                                                        in("Senha", Senha),
                                                        in("Placa", Placa)});
}

std::unique_ptr<StatusVeiculoElement> SiviraFullWebServiceHttp::ConsultarPlacaDisponivel(
    const std::string &Login, const std::string &Senha, const std::string &Placa)
{
    return call<std::unique_ptr<StatusVeiculoElement>>("ConsultarPlacaDisponivel",
                                                       {in("Login", Login),
                                                        in("Senha", Senha),
                                                        in("Placa", Placa)});
}

std::unique_ptr<RetornoElement> SiviraFullWebServiceHttp::CancelarViagemPlanejada(
    const std::string &Login,
    const std::string &Senha,
    const std::string &IdViagem,
    const std::string &Identificador,
    const std::string &Anomalia)
{
    return call<std::unique_ptr<RetornoElement>>("CancelarViagemPlanejada",
                                                 {in("Login", Login),
                                                  in("Senha", Senha),
                                                  in("IdViagem", IdViagem),
                                                  in("Identificador", Identificador),
                                                  in("Anomalia", Anomalia)});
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

} // namespace erp::contracts::tracking
