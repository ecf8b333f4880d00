/*
 * Declares client classes through which a program calls a remote trip service, and the functions
 * that make their interfaces known to the SOAP layer. Data goes out as plain parameters or as
 * const records and comes back either as a unique_ptr to one result or as an array object by
 * value. Both families derive from SoapClient but not from each other, so operations with the same
 * name are separate functions with different parameter and result types. The constructors read
 * interface and type registries that registerContract fills through non-const references. A
 * namespace other than the default has to be given on the first call of initialization, because
 * later calls change nothing.
 */
#pragma once

// The trip-monitoring service's three bindings. Every operation takes the caller's user name and
// password first; the contract stores neither. The HTTP GET and HTTP POST bindings are registered
// as the service describes them (an empty SOAP action, no document style) and carried as SOAP
// interfaces: no HTTP GET or POST binding is built.

#include "TrackingTypes.h"
#include "soap/InvokableRegistry.h"
#include "soap/SoapClient.h"
#include "soap/TypeRegistry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace erp::contracts::tracking {

/// The target namespace of the three interfaces and of every type: the host is configuration, the
/// path is the service's.
inline constexpr std::string_view kTargetNamespace
    = "http://sivirafull.invalid/sivirafull/Service.asmx";

// The typed client: numbers, flags and dates are passed as C++ values, and structured data as
// records. Operations that take a record exist here and not in the HTTP classes, so code that
// imports trips, people or products needs this class.
class SiviraFullWebServiceSoap : public erp::soap::SoapClient
{
public:
    // With every argument defaulted, this is also the default constructor; the registries then are
    // the shared instances, fetched at the time of the call. Being explicit, it stops a
    // TransportSettings from silently turning into a client where one is expected. Tests or a
    // second installation can pass registries of their own.
    explicit SiviraFullWebServiceSoap(
        erp::soap::TransportSettings transport = {},
        const erp::soap::InvokableRegistry &interfaces = erp::soap::InvokableRegistry::instance(),
        const erp::soap::RemotableTypeRegistry &types = erp::soap::RemotableTypeRegistry::instance());

    // Records passed in stay the caller's; results are the caller's to keep.
    std::unique_ptr<sgrAdicionarProgramacaoResult> sgrImportarProgramacao(
        const std::string &Login,
        const std::string &Senha,
        const std::string &CNPJUnidade,
        std::int32_t IdUnidade,
        const programacao *programacao);
    // Has the same parameters and result type as sgrImportarProgramacao, so the compiler cannot
    // tell a mixed-up call from a right one; the method name alone decides which operation runs.
    std::unique_ptr<sgrAdicionarProgramacaoResult> sgrAdicionarProgramacao(
        const std::string &Login,
        const std::string &Senha,
        const std::string &CNPJUnidade,
        std::int32_t IdUnidade,
        const programacao *programacao);
    // The last four parameters are strings of one type, so a swapped pair still compiles. Keep the
    // order: cdProgramacao, cdMotivoCancelaProg, dsDetalhamentoCancela, dsEmail.
    std::unique_ptr<sgrCancelaProgramacaoResult> sgrCancelaProgramacao(
        const std::string &Login,
        const std::string &Senha,
        const std::string &CNPJUnidade,
        std::int32_t IdUnidade,
        const std::string &cdProgramacao,
        const std::string &cdMotivoCancelaProg,
        const std::string &dsDetalhamentoCancela,
        const std::string &dsEmail);
    // Takes the same record type as the import and add operations but returns its own result type,
    // so result handling cannot be shared with them without a conversion. The parameter hides the
    // type of the same name: inside a definition's body, plain programacao means the pointer, and
    // the type needs a qualified name.
    std::unique_ptr<sgrEditarProgramacaoResult> sgrEditarProgramacao(const std::string &Login,
                                                                     const std::string &Senha,
                                                                     const std::string &CNPJUnidade,
                                                                     std::int32_t IdUnidade,
                                                                     const programacao *programacao);
    // The two dates share one type, so the start has to be passed before the end; nothing in the
    // signature catches a reversed range.
    std::unique_ptr<sgrRetornaReservasClienteResult> sgrRetornaReservasCliente(
        const std::string &Login,
        const std::string &Senha,
        const std::string &CNPJUnidade,
        std::int32_t IdUnidade,
        const erp::soap::XSDateTime &dtInicial,
        const erp::soap::XSDateTime &dtFinal);
    // Takes nothing but the user name and password and returns no session or token type. The other
    // operations take both again, so a call here does not replace passing them later.
    std::unique_ptr<Retorno> Autenticar(const std::string &Login, const std::string &Senha);
    // Returns the general Retorno, as the other Importar operations below do, so one routine can
    // handle their outcomes. The sgr operations above have result types of their own and need
    // separate handling.
    std::unique_ptr<Retorno> ImportarViagem(const std::string &Login,
                                            const std::string &Senha,
                                            const Viagem *Viagem);
    // The role is carried by the operation and not by the record: this method and the three that
    // follow all accept a Pessoa. Passing a manager's Pessoa here compiles, so check the method
    // name when copying a call.
    std::unique_ptr<Retorno> ImportarVendedor(const std::string &Login,
                                              const std::string &Senha,
                                              const Pessoa *Vendedor);
    std::unique_ptr<Retorno> ImportarGerente(const std::string &Login,
                                             const std::string &Senha,
                                             const Pessoa *Gerente);
    std::unique_ptr<Retorno> ImportarSupervisor(const std::string &Login,
                                                const std::string &Senha,
                                                const Pessoa *Supervisor);
    std::unique_ptr<Retorno> ImportarPromotor(const std::string &Login,
                                              const std::string &Senha,
                                              const Pessoa *Promotor);
    // Unlike the four Pessoa operations, this one has its own record type, so a Pessoa pointer is
    // not accepted here unless its type derives from Motorista.
    std::unique_ptr<Retorno> ImportarMotorista(const std::string &Login,
                                               const std::string &Senha,
                                               const Motorista *Motorista);
    // Returns void, so the caller gets no Retorno to inspect after the call. Texto comes before
    // Arquivo, and as both are strings a swap compiles.
    void GravarLog(const std::string &Login,
                   const std::string &Senha,
                   const std::string &Texto,
                   const std::string &Arquivo);
    std::unique_ptr<Retorno> ImportarCliente(const std::string &Login,
                                             const std::string &Senha,
                                             const Cliente *Cliente);
    std::unique_ptr<Retorno> ImportarTransportadora(const std::string &Login,
                                                    const std::string &Senha,
                                                    const Transportadora *Transportadora);
    std::unique_ptr<Retorno> ImportarProduto(const std::string &Login,
                                             const std::string &Senha,
                                             const Produto *Produto);
    // The two flags and the number convert into each other implicitly, so argument order matters.
    // A call ending in 24, false, true compiles and arrives as viagemFechadas true,
    // viagensCanceladas false and periodoHoras 1. The array comes back by value, so there is no
    // pointer to test before use.
    ArrayOfRetornoDevolucao RetornarViagemDevolucao(const std::string &Login,
                                                    const std::string &Senha,
                                                    const std::string &CNPJEmissor,
                                                    bool viagemFechadas,
                                                    bool viagensCanceladas,
                                                    std::int32_t periodoHoras);
    // Carries both a numeric IdViagem and a string Identificador, followed by Cnpj and Anomalia.
    // CancelarViagemPlanejada has no Cnpj, so an argument list copied from one to the other has to
    // be adjusted.
    std::unique_ptr<Retorno> CancelarViagem(const std::string &Login,
                                            const std::string &Senha,
                                            std::int32_t IdViagem,
                                            const std::string &Identificador,
                                            const std::string &Cnpj,
                                            const std::string &Anomalia);
    // Takes no record, yet the HTTP classes have no counterpart, so this client is needed for it.
    // IdUnidade comes third, before the strings, and InicioPeriodo precedes FimPeriodo with the
    // same type.
    ArrayOfIndicadores ConsultaIndicadores(const std::string &Login,
                                           const std::string &Senha,
                                           std::int32_t IdUnidade,
                                           const std::string &TipoRetorno,
                                           const std::string &CNPJTransportadora,
                                           const erp::soap::XSDateTime &InicioPeriodo,
                                           const erp::soap::XSDateTime &FimPeriodo);
    // The parameter is called Roteiro while its type is RoteiroViagem, so the type name stays
    // usable in a definition's body, unlike in the methods whose parameter repeats the type's
    // name.
    std::unique_ptr<Retorno> ImportarRoteiroViagem(const std::string &Login,
                                                   const std::string &Senha,
                                                   const RoteiroViagem *Roteiro);
    // Has the same parameter list as RetornarViagemDevolucao, with the same implicit conversions
    // between flags and number; the array type of the result is what tells the two apart.
    ArrayOfAnomalia RetornarAnomalias(const std::string &Login,
                                      const std::string &Senha,
                                      const std::string &CNPJEmissor,
                                      bool viagemFechadas,
                                      bool viagensCanceladas,
                                      std::int32_t periodoHoras);
    // Has one flag where the two similar queries have two, so periodoHoras is the fifth argument
    // here and the sixth there.
    ArrayOfNotaEntregue RetornarNFsEntregues(const std::string &Login,
                                             const std::string &Senha,
                                             const std::string &CNPJEmissor,
                                             bool viagemFechadas,
                                             std::int32_t periodoHoras);
    std::unique_ptr<StatusVeiculo> RetornarStatusVeiculo(const std::string &Login,
                                                         const std::string &Senha,
                                                         const std::string &Placa);
    // Shares both signature and result type with RetornarStatusVeiculo, so swapping the two calls
    // goes unnoticed by the compiler.
    std::unique_ptr<StatusVeiculo> ConsultarPlacaDisponivel(const std::string &Login,
                                                            const std::string &Senha,
                                                            const std::string &Placa);
    // Accepts the same Viagem record as ImportarViagem, so the caller's choice of method, not the
    // data's type, says which import is meant. ImportarViagemPlanejada below differs: it needs a
    // ViagemPlanejada.
    std::unique_ptr<Retorno> ImportarViagemFaturada(const std::string &Login,
                                                    const std::string &Senha,
                                                    const Viagem *Viagem);
    std::unique_ptr<Retorno> ImportarViagemPlanejada(const std::string &Login,
                                                     const std::string &Senha,
                                                     const ViagemPlanejada *ViagemPlanejada);
    std::unique_ptr<Retorno> CancelarViagemPlanejada(const std::string &Login,
                                                     const std::string &Senha,
                                                     std::int32_t IdViagem,
                                                     const std::string &Identificador,
                                                     const std::string &Anomalia);
};

/// The operations the HTTP GET and HTTP POST bindings share: every parameter a string.
class SiviraFullWebServiceHttp : public erp::soap::SoapClient
{
public:
    // IdUnidade is an int32_t in the SOAP class and a string here, so the caller formats it. The
    // result is the Element type, which is a different type name from the SOAP class's result, and
    // code written for one cannot be assumed to take the other.
    std::unique_ptr<sgrCancelaProgramacaoResultElement> sgrCancelaProgramacao(
        const std::string &Login,
        const std::string &Senha,
        const std::string &CNPJUnidade,
        const std::string &IdUnidade,
        const std::string &cdProgramacao,
        const std::string &cdMotivoCancelaProg,
        const std::string &dsDetalhamentoCancela,
        const std::string &dsEmail);
    // The dates are strings here, not XSDateTime values, so the caller has to produce the text the
    // service expects; the compiler checks neither their format nor their order.
    std::unique_ptr<sgrRetornaReservasClienteResultElement> sgrRetornaReservasCliente(
        const std::string &Login,
        const std::string &Senha,
        const std::string &CNPJUnidade,
        const std::string &IdUnidade,
        const std::string &dtInicial,
        const std::string &dtFinal);
    std::unique_ptr<RetornoElement> Autenticar(const std::string &Login, const std::string &Senha);
    void GravarLog(const std::string &Login,
                   const std::string &Senha,
                   const std::string &Texto,
                   const std::string &Arquivo);
    // The flags and the period are text, which removes the implicit conversions of the SOAP
    // version but also all type checking: six string arguments in any order compile.
    HttpArrayOfRetornoDevolucao RetornarViagemDevolucao(const std::string &Login,
                                                        const std::string &Senha,
                                                        const std::string &CNPJEmissor,
                                                        const std::string &viagemFechadas,
                                                        const std::string &viagensCanceladas,
                                                        const std::string &periodoHoras);
    std::unique_ptr<RetornoElement> CancelarViagem(const std::string &Login,
                                                   const std::string &Senha,
                                                   const std::string &IdViagem,
                                                   const std::string &Identificador,
                                                   const std::string &Cnpj,
                                                   const std::string &Anomalia);
    HttpArrayOfAnomalia RetornarAnomalias(const std::string &Login,
                                          const std::string &Senha,
                                          const std::string &CNPJEmissor,
                                          const std::string &viagemFechadas,
                                          const std::string &viagensCanceladas,
                                          const std::string &periodoHoras);
    HttpArrayOfNotaEntregue RetornarNFsEntregues(const std::string &Login,
                                                 const std::string &Senha,
                                                 const std::string &CNPJEmissor,
                                                 const std::string &viagemFechadas,
                                                 const std::string &periodoHoras);
    std::unique_ptr<StatusVeiculoElement> RetornarStatusVeiculo(const std::string &Login,
                                                                const std::string &Senha,
                                                                const std::string &Placa);
    std::unique_ptr<StatusVeiculoElement> ConsultarPlacaDisponivel(const std::string &Login,
                                                                   const std::string &Senha,
                                                                   const std::string &Placa);
    // IdViagem is text here too, so it can be swapped with Identificador unnoticed, which the
    // numeric parameter of the SOAP version prevents.
    std::unique_ptr<RetornoElement> CancelarViagemPlanejada(const std::string &Login,
                                                            const std::string &Senha,
                                                            const std::string &IdViagem,
                                                            const std::string &Identificador,
                                                            const std::string &Anomalia);

protected:
    // Protected, so a plain SiviraFullWebServiceHttp cannot be created by callers; a derived class
    // supplies interfaceName and thereby chooses the interface. There are no defaults here, so a
    // derived constructor has to hand on the transport and both registries.
    SiviraFullWebServiceHttp(std::string interfaceName,
                             erp::soap::TransportSettings transport,
                             const erp::soap::InvokableRegistry &interfaces,
                             const erp::soap::RemotableTypeRegistry &types);
};

// Adds no operations, just a public constructor over the shared base. Code that takes a
// SiviraFullWebServiceHttp reference works with this class and with the POST one alike.
class SiviraFullWebServiceHttpGet : public SiviraFullWebServiceHttp
{
public:
    explicit SiviraFullWebServiceHttpGet(
        erp::soap::TransportSettings transport = {},
        const erp::soap::InvokableRegistry &interfaces = erp::soap::InvokableRegistry::instance(),
        const erp::soap::RemotableTypeRegistry &types = erp::soap::RemotableTypeRegistry::instance());
};

// A sibling of the GET class: neither converts to the other. An operation common to both belongs
// in the base, so that the two stay in step.
class SiviraFullWebServiceHttpPost : public SiviraFullWebServiceHttp
{
public:
    explicit SiviraFullWebServiceHttpPost(
        erp::soap::TransportSettings transport = {},
        const erp::soap::InvokableRegistry &interfaces = erp::soap::InvokableRegistry::instance(),
        const erp::soap::RemotableTypeRegistry &types = erp::soap::RemotableTypeRegistry::instance());
};

/// The three interfaces, then the 51 type registrations, into the given registries.
void registerContract(erp::soap::InvokableRegistry &interfaces,
                      erp::soap::RemotableTypeRegistry &types,
                      std::string_view targetNamespace = kTargetNamespace);

/// The unit's initialization at module load (once; later entries do nothing) and finalization.
/// `targetNamespace` is the installation's, when it sets one.
void initialization(std::string_view targetNamespace = kTargetNamespace);
void finalization();

} // namespace erp::contracts::tracking
