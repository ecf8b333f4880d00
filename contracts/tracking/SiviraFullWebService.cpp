/*
 * Turns calls on the tracking clients into messages that carry the login and password first and
 * the operation's own arguments after them. A compile-time table gives each operation its wire
 * name and parameter names; send joins the table with the values, and the resulting Reply makes
 * the call when it is converted to the method's return type. The SOAP client passes typed values
 * and objects, while the GET and POST clients share a base class that passes strings. Both kinds
 * use the same table, and registerContract makes their interfaces and types known to the
 * registries.
 */
#include "SiviraFullWebService.h"

#include "soap/UnitCounter.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>
#include <vector>

namespace erp::contracts::tracking {

using namespace erp::soap;

namespace {
// Shared by initialization and finalization; the unnamed namespace keeps it separate from the
// counters of other contracts.
UnitCounter counter;

/// An operation's name and, in order, the names its arguments travel under after the credentials.
template<std::size_t N>
struct OperationNames
{
    // Views of string literals, which live as long as the program, so the constexpr tables below
    // can hold them without copies.
    std::string_view name;
    // N leaves out the two credentials: CancelarViagem has N = 4 although its method takes six
    // arguments.
    std::array<std::string_view, N> parameters;
};

/// `parameters`: N names, each followed by one space but the last. Any other count does not
/// compile.
template<std::size_t N>
consteval OperationNames<N> operation(std::string_view name, std::string_view parameters)
{
    OperationNames<N> names{name, {}};
    // With N = 2 and "Texto Arquivo", the first pass finds the space at 5, takes "Texto" and drops
    // 6 characters. The second finds no space, takes the 7 characters of "Arquivo" and leaves the
    // list empty.
    for (std::string_view &parameter : names.parameters) {
        // Without a further space find returns npos; the minimum turns that into the remaining
        // length, so the last name runs to the end.
        const std::size_t end = std::min(parameters.find(' '), parameters.size());
        parameter = parameters.substr(0, end);
        // Drops the name and the space behind it. After the last name end + 1 is one more than the
        // size, 8 for the 7 characters of "Arquivo", and remove_prefix must not be given more than
        // the view holds.
        parameters.remove_prefix(std::min(end + 1, parameters.size()));
        // A throw reached in a consteval function is a compile error, so nothing is thrown at run
        // time. An empty name also comes from a doubled space between two names, which is rejected
        // here too.
        if (parameter.empty())
            throw "fewer parameter names than the operation has";
    }
    // Text left after N names means the count given to operation is too small. With N = 0 the loop
    // does not run, and this is the check that applies.
    if (!parameters.empty())
        throw "more parameter names than the operation has";
    return names;
}

/// Every operation of the three bindings; a binding that also offers an operation sends the same
/// names.
namespace ops {
// The order of the names must be the order in which the methods pass their values. The build
// checks how many there are, not which value belongs to which name, so a change of order here has
// to be made in the sending methods of both client classes as well.
constexpr auto sgrImportarProgramacao = operation<3>("sgrImportarProgramacao",
                                                     "CNPJUnidade IdUnidade programacao");
constexpr auto sgrAdicionarProgramacao = operation<3>("sgrAdicionarProgramacao",
                                                      "CNPJUnidade IdUnidade programacao");
constexpr auto sgrCancelaProgramacao = operation<6>(
    "sgrCancelaProgramacao",
    "CNPJUnidade IdUnidade cdProgramacao cdMotivoCancelaProg dsDetalhamentoCancela dsEmail");
constexpr auto sgrEditarProgramacao = operation<3>("sgrEditarProgramacao",
                                                   "CNPJUnidade IdUnidade programacao");
constexpr auto sgrRetornaReservasCliente = operation<4>("sgrRetornaReservasCliente",
                                                        "CNPJUnidade IdUnidade dtInicial dtFinal");
// No names of its own: the message carries just Login and Senha.
constexpr auto Autenticar = operation<0>("Autenticar", "");
constexpr auto ImportarViagem = operation<1>("ImportarViagem", "Viagem");
constexpr auto ImportarVendedor = operation<1>("ImportarVendedor", "Vendedor");
constexpr auto ImportarGerente = operation<1>("ImportarGerente", "Gerente");
constexpr auto ImportarSupervisor = operation<1>("ImportarSupervisor", "Supervisor");
constexpr auto ImportarPromotor = operation<1>("ImportarPromotor", "Promotor");
constexpr auto ImportarMotorista = operation<1>("ImportarMotorista", "Motorista");
constexpr auto GravarLog = operation<2>("GravarLog", "Texto Arquivo");
constexpr auto ImportarCliente = operation<1>("ImportarCliente", "Cliente");
constexpr auto ImportarTransportadora = operation<1>("ImportarTransportadora", "Transportadora");
constexpr auto ImportarProduto = operation<1>("ImportarProduto", "Produto");
constexpr auto RetornarViagemDevolucao
    = operation<4>("RetornarViagemDevolucao",
                   "CNPJEmissor viagemFechadas viagensCanceladas periodoHoras");
constexpr auto CancelarViagem = operation<4>("CancelarViagem",
                                             "IdViagem Identificador Cnpj Anomalia");
// IdUnidade comes first here, while the sgr operations put CNPJUnidade before it.
constexpr auto ConsultaIndicadores
    = operation<5>("ConsultaIndicadores",
                   "IdUnidade TipoRetorno CNPJTransportadora InicioPeriodo FimPeriodo");
constexpr auto ImportarRoteiroViagem = operation<1>("ImportarRoteiroViagem", "Roteiro");
constexpr auto RetornarAnomalias
    = operation<4>("RetornarAnomalias", "CNPJEmissor viagemFechadas viagensCanceladas periodoHoras");
// Lacks the viagensCanceladas of RetornarAnomalias and RetornarViagemDevolucao, so periodoHoras is
// the third name here and the fourth there.
constexpr auto RetornarNFsEntregues = operation<3>("RetornarNFsEntregues",
                                                   "CNPJEmissor viagemFechadas periodoHoras");
constexpr auto RetornarStatusVeiculo = operation<1>("RetornarStatusVeiculo", "Placa");
constexpr auto ConsultarPlacaDisponivel = operation<1>("ConsultarPlacaDisponivel", "Placa");
constexpr auto ImportarViagemFaturada = operation<1>("ImportarViagemFaturada", "Viagem");
// The element is called ViagemPlanejada, whereas ImportarViagem and ImportarViagemFaturada send
// theirs as Viagem.
constexpr auto ImportarViagemPlanejada = operation<1>("ImportarViagemPlanejada", "ViagemPlanejada");
// Has no Cnpj, unlike CancelarViagem, so Anomalia follows Identificador directly.
constexpr auto CancelarViagemPlanejada = operation<3>("CancelarViagemPlanejada",
                                                      "IdViagem Identificador Anomalia");
} // namespace ops

/// The arguments of a call: the caller's credentials first, then one value for each of the
/// operation's parameter names. The values stay the caller's.
template<std::size_t N, class... Values>
std::vector<Arg> arguments(const OperationNames<N> &op,
                           const std::string &login,
                           const std::string &password,
                           const Values &...values)
{
    // The pack is deduced from the call, so a missing or surplus argument gets this message. Login
    // and password have parameters of their own and are not counted: ImportarViagem passes three
    // values to send, and one of them lands in this pack.
    static_assert(sizeof...(Values) == N, "one value for each parameter name");
    return [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        // The list keeps its written order, credentials first, and has N + 2 entries: 2 for
        // Autenticar, 8 for sgrCancelaProgramacao.
        return std::vector<Arg>{in("Login", login),
                                in("Senha", password),
                                in(op.parameters[I], values)...};
    }
    (std::index_sequence_for<Values...>{});
}

/// A call made when it becomes the calling method's result, so that the method's own return type
/// says what to read.
struct [[nodiscard]] Reply
{
    // A reference, so the client must still exist when the conversion runs. The methods meet this
    // by converting in their own return statement.
    SoapClient &client;
    std::string_view operation;
    // The values behind these arguments belong to the calling method or its caller. A Reply is
    // therefore meant to be used up at once and not stored or returned as it is.
    std::vector<Arg> args;

    // R is deduced from the type the Reply is converted to: in ImportarViagem that is
    // std::unique_ptr<Retorno>, so call reads a Retorno. Until the conversion nothing has been
    // sent, and each further conversion would send the message again. Holding the result in an
    // auto variable would keep a Reply, not an answer.
    template<class R>
    operator R() const
    {
        return client.call<R>(operation, args);
    }
};

// Prepares a call without making it. The values start with the login and password, which arguments
// takes off the front as its two named parameters.
template<std::size_t N, class... Values>
Reply send(SoapClient &client, const OperationNames<N> &op, const Values &...values)
{
    return Reply{client, op.name, arguments(op, values...)};
}

// For operations whose method returns void. There is no return type to convert to, so a Reply
// would never send its message; this one invokes the operation directly.
template<std::size_t N, class... Values>
void sendWithoutResult(SoapClient &client, const OperationNames<N> &op, const Values &...values)
{
    client.invoke(op.name, arguments(op, values...));
}
} // namespace

// The name is the key to the registrations made in registerContract and must match them letter for
// letter.
SiviraFullWebServiceSoap::SiviraFullWebServiceSoap(TransportSettings transport,
                                                   const InvokableRegistry &interfaces,
                                                   const RemotableTypeRegistry &types)
    : SoapClient("SiviraFullWebServiceSoap", std::move(transport), interfaces, types)
{}

// The result type is the one of sgrAdicionarProgramacao, as both operations are read into the same
// class. They also take the same arguments, and the table entry decides which of the two is
// called.
std::unique_ptr<sgrAdicionarProgramacaoResult> SiviraFullWebServiceSoap::sgrImportarProgramacao(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJUnidade,
    std::int32_t IdUnidade,
    const programacao *programacao)
{
    return send(*this,
                ops::sgrImportarProgramacao,
                Login,
                Senha,
                CNPJUnidade,
                IdUnidade,
                programacao);
}

std::unique_ptr<sgrAdicionarProgramacaoResult> SiviraFullWebServiceSoap::sgrAdicionarProgramacao(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJUnidade,
    std::int32_t IdUnidade,
    const programacao *programacao)
{
    return send(*this,
                ops::sgrAdicionarProgramacao,
                Login,
                Senha,
                CNPJUnidade,
                IdUnidade,
                programacao);
}

// IdUnidade is a number here and a string in the GET and POST clients. Both can use one table
// entry because it holds names only, and the argument types come from each method's signature.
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
    return send(*this,
                ops::sgrCancelaProgramacao,
                Login,
                Senha,
                CNPJUnidade,
                IdUnidade,
                cdProgramacao,
                cdMotivoCancelaProg,
                dsDetalhamentoCancela,
                dsEmail);
}

std::unique_ptr<sgrEditarProgramacaoResult> SiviraFullWebServiceSoap::sgrEditarProgramacao(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJUnidade,
    std::int32_t IdUnidade,
    const programacao *programacao)
{
    // Differs from the import and the addition in its result class, which the return type alone
    // passes on to the call.
    return send(*this, ops::sgrEditarProgramacao, Login, Senha, CNPJUnidade, IdUnidade, programacao);
}

std::unique_ptr<sgrRetornaReservasClienteResult> SiviraFullWebServiceSoap::sgrRetornaReservasCliente(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJUnidade,
    std::int32_t IdUnidade,
    const erp::soap::XSDateTime &dtInicial,
    const erp::soap::XSDateTime &dtFinal)
{
    // The copies sit in named locals because the arguments built by send refer to them. The return
    // value is produced, and with it the call made, before locals are destroyed, so both dates are
    // still there when the message is written. Temporaries made inside a helper would be gone by
    // then.
    const auto dtInicialValue = std::make_unique<XSDateTime>(dtInicial);
    const auto dtFinalValue = std::make_unique<XSDateTime>(dtFinal);
    return send(*this,
                ops::sgrRetornaReservasCliente,
                Login,
                Senha,
                CNPJUnidade,
                IdUnidade,
                dtInicialValue,
                dtFinalValue);
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::Autenticar(const std::string &Login,
                                                              const std::string &Senha)
{
    // The ops:: prefix is needed: inside a member function the bare name Autenticar finds the
    // method itself, not the table entry.
    return send(*this, ops::Autenticar, Login, Senha);
}

// The last parameter has the same name as its class. The type is still found in the declaration,
// but within the body Viagem means the pointer and hides the class. The same holds for the other
// methods whose parameter is named like its type.
std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarViagem(const std::string &Login,
                                                                  const std::string &Senha,
                                                                  const Viagem *Viagem)
{
    return send(*this, ops::ImportarViagem, Login, Senha, Viagem);
}

// Vendedor, Gerente, Supervisor and Promotor are all sent as a Pessoa. What tells the roles apart
// is the operation and the element name from the table, so passing the wrong entry would compile
// and import the person in another role.
std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarVendedor(const std::string &Login,
                                                                    const std::string &Senha,
                                                                    const Pessoa *Vendedor)
{
    return send(*this, ops::ImportarVendedor, Login, Senha, Vendedor);
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarGerente(const std::string &Login,
                                                                   const std::string &Senha,
                                                                   const Pessoa *Gerente)
{
    return send(*this, ops::ImportarGerente, Login, Senha, Gerente);
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarSupervisor(const std::string &Login,
                                                                      const std::string &Senha,
                                                                      const Pessoa *Supervisor)
{
    return send(*this, ops::ImportarSupervisor, Login, Senha, Supervisor);
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarPromotor(const std::string &Login,
                                                                    const std::string &Senha,
                                                                    const Pessoa *Promotor)
{
    return send(*this, ops::ImportarPromotor, Login, Senha, Promotor);
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarMotorista(const std::string &Login,
                                                                     const std::string &Senha,
                                                                     const Motorista *Motorista)
{
    return send(*this, ops::ImportarMotorista, Login, Senha, Motorista);
}

void SiviraFullWebServiceSoap::GravarLog(const std::string &Login,
                                         const std::string &Senha,
                                         const std::string &Texto,
                                         const std::string &Arquivo)
{
    // With send in this place the Reply would be dropped unconverted and no log entry would go
    // out.
    sendWithoutResult(*this, ops::GravarLog, Login, Senha, Texto, Arquivo);
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarCliente(const std::string &Login,
                                                                   const std::string &Senha,
                                                                   const Cliente *Cliente)
{
    return send(*this, ops::ImportarCliente, Login, Senha, Cliente);
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarTransportadora(
    const std::string &Login, const std::string &Senha, const Transportadora *Transportadora)
{
    return send(*this, ops::ImportarTransportadora, Login, Senha, Transportadora);
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarProduto(const std::string &Login,
                                                                   const std::string &Senha,
                                                                   const Produto *Produto)
{
    return send(*this, ops::ImportarProduto, Login, Senha, Produto);
}

// The flags and the hour count go out as bool and int32, in the order of the table's names.
// viagemFechadas and viagensCanceladas are both bool, so swapping them goes unnoticed by the
// compiler.
ArrayOfRetornoDevolucao SiviraFullWebServiceSoap::RetornarViagemDevolucao(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJEmissor,
    bool viagemFechadas,
    bool viagensCanceladas,
    std::int32_t periodoHoras)
{
    return send(*this,
                ops::RetornarViagemDevolucao,
                Login,
                Senha,
                CNPJEmissor,
                viagemFechadas,
                viagensCanceladas,
                periodoHoras);
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::CancelarViagem(const std::string &Login,
                                                                  const std::string &Senha,
                                                                  std::int32_t IdViagem,
                                                                  const std::string &Identificador,
                                                                  const std::string &Cnpj,
                                                                  const std::string &Anomalia)
{
    // Identificador, Cnpj and Anomalia are three strings in a row, matched to their names by
    // position alone; keep this order equal to the one in ops::CancelarViagem.
    return send(*this, ops::CancelarViagem, Login, Senha, IdViagem, Identificador, Cnpj, Anomalia);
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
    // Named locals for the same reason as in sgrRetornaReservasCliente: they have to outlast the
    // conversion in the return statement.
    const auto InicioPeriodoValue = std::make_unique<XSDateTime>(InicioPeriodo);
    const auto FimPeriodoValue = std::make_unique<XSDateTime>(FimPeriodo);
    return send(*this,
                ops::ConsultaIndicadores,
                Login,
                Senha,
                IdUnidade,
                TipoRetorno,
                CNPJTransportadora,
                InicioPeriodoValue,
                FimPeriodoValue);
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarRoteiroViagem(
    const std::string &Login, const std::string &Senha, const RoteiroViagem *Roteiro)
{
    // The class is RoteiroViagem but the element is called Roteiro; the table's name counts, not
    // the type's.
    return send(*this, ops::ImportarRoteiroViagem, Login, Senha, Roteiro);
}

// Takes the same arguments as RetornarViagemDevolucao; the return type makes the reply be read as
// a list of anomalies instead of returns.
ArrayOfAnomalia SiviraFullWebServiceSoap::RetornarAnomalias(const std::string &Login,
                                                            const std::string &Senha,
                                                            const std::string &CNPJEmissor,
                                                            bool viagemFechadas,
                                                            bool viagensCanceladas,
                                                            std::int32_t periodoHoras)
{
    return send(*this,
                ops::RetornarAnomalias,
                Login,
                Senha,
                CNPJEmissor,
                viagemFechadas,
                viagensCanceladas,
                periodoHoras);
}

ArrayOfNotaEntregue SiviraFullWebServiceSoap::RetornarNFsEntregues(const std::string &Login,
                                                                   const std::string &Senha,
                                                                   const std::string &CNPJEmissor,
                                                                   bool viagemFechadas,
                                                                   std::int32_t periodoHoras)
{
    return send(*this,
                ops::RetornarNFsEntregues,
                Login,
                Senha,
                CNPJEmissor,
                viagemFechadas,
                periodoHoras);
}

std::unique_ptr<StatusVeiculo> SiviraFullWebServiceSoap::RetornarStatusVeiculo(
    const std::string &Login, const std::string &Senha, const std::string &Placa)
{
    return send(*this, ops::RetornarStatusVeiculo, Login, Senha, Placa);
}

// Reads its answer into the same StatusVeiculo as RetornarStatusVeiculo, so the caller has to know
// which of the two questions was asked.
std::unique_ptr<StatusVeiculo> SiviraFullWebServiceSoap::ConsultarPlacaDisponivel(
    const std::string &Login, const std::string &Senha, const std::string &Placa)
{
    return send(*this, ops::ConsultarPlacaDisponivel, Login, Senha, Placa);
}

// Sends the same Viagem class as ImportarViagem; the two messages differ in the operation name.
std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarViagemFaturada(const std::string &Login,
                                                                          const std::string &Senha,
                                                                          const Viagem *Viagem)
{
    return send(*this, ops::ImportarViagemFaturada, Login, Senha, Viagem);
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::ImportarViagemPlanejada(
    const std::string &Login, const std::string &Senha, const ViagemPlanejada *ViagemPlanejada)
{
    return send(*this, ops::ImportarViagemPlanejada, Login, Senha, ViagemPlanejada);
}

std::unique_ptr<Retorno> SiviraFullWebServiceSoap::CancelarViagemPlanejada(
    const std::string &Login,
    const std::string &Senha,
    std::int32_t IdViagem,
    const std::string &Identificador,
    const std::string &Anomalia)
{
    return send(*this, ops::CancelarViagemPlanejada, Login, Senha, IdViagem, Identificador, Anomalia);
}

// The derived classes supply the interface name, and with it the registration that applies. The
// calls below are written once for both of them.
SiviraFullWebServiceHttp::SiviraFullWebServiceHttp(std::string interfaceName,
                                                   TransportSettings transport,
                                                   const InvokableRegistry &interfaces,
                                                   const RemotableTypeRegistry &types)
    : SoapClient(std::move(interfaceName), std::move(transport), interfaces, types)
{}

// Differs from the POST client's constructor only in the name handed to the base, which must be
// one of the two registered in registerContract's loop.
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

// The unit's id is text here, so the caller formats the number. The answer is read into the
// Element variant of the result class, not the class the SOAP client uses.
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
    return send(*this,
                ops::sgrCancelaProgramacao,
                Login,
                Senha,
                CNPJUnidade,
                IdUnidade,
                cdProgramacao,
                cdMotivoCancelaProg,
                dsDetalhamentoCancela,
                dsEmail);
}

// The dates are strings, so no holder objects are needed as in the SOAP client; their format is up
// to the caller and is not checked here.
std::unique_ptr<sgrRetornaReservasClienteResultElement>
SiviraFullWebServiceHttp::sgrRetornaReservasCliente(const std::string &Login,
                                                    const std::string &Senha,
                                                    const std::string &CNPJUnidade,
                                                    const std::string &IdUnidade,
                                                    const std::string &dtInicial,
                                                    const std::string &dtFinal)
{
    return send(*this,
                ops::sgrRetornaReservasCliente,
                Login,
                Senha,
                CNPJUnidade,
                IdUnidade,
                dtInicial,
                dtFinal);
}

std::unique_ptr<RetornoElement> SiviraFullWebServiceHttp::Autenticar(const std::string &Login,
                                                                     const std::string &Senha)
{
    return send(*this, ops::Autenticar, Login, Senha);
}

void SiviraFullWebServiceHttp::GravarLog(const std::string &Login,
                                         const std::string &Senha,
                                         const std::string &Texto,
                                         const std::string &Arquivo)
{
    sendWithoutResult(*this, ops::GravarLog, Login, Senha, Texto, Arquivo);
}

// Flags and hours arrive as text and are passed on as given, so a misspelt value is not caught in
// this method.
HttpArrayOfRetornoDevolucao SiviraFullWebServiceHttp::RetornarViagemDevolucao(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJEmissor,
    const std::string &viagemFechadas,
    const std::string &viagensCanceladas,
    const std::string &periodoHoras)
{
    return send(*this,
                ops::RetornarViagemDevolucao,
                Login,
                Senha,
                CNPJEmissor,
                viagemFechadas,
                viagensCanceladas,
                periodoHoras);
}

std::unique_ptr<RetornoElement> SiviraFullWebServiceHttp::CancelarViagem(
    const std::string &Login,
    const std::string &Senha,
    const std::string &IdViagem,
    const std::string &Identificador,
    const std::string &Cnpj,
    const std::string &Anomalia)
{
    return send(*this, ops::CancelarViagem, Login, Senha, IdViagem, Identificador, Cnpj, Anomalia);
}

// Three argument strings follow CNPJEmissor with nothing but their position to tell them apart;
// they must keep the order of ops::RetornarAnomalias.
HttpArrayOfAnomalia SiviraFullWebServiceHttp::RetornarAnomalias(const std::string &Login,
                                                                const std::string &Senha,
                                                                const std::string &CNPJEmissor,
                                                                const std::string &viagemFechadas,
                                                                const std::string &viagensCanceladas,
                                                                const std::string &periodoHoras)
{
    return send(*this,
                ops::RetornarAnomalias,
                Login,
                Senha,
                CNPJEmissor,
                viagemFechadas,
                viagensCanceladas,
                periodoHoras);
}

HttpArrayOfNotaEntregue SiviraFullWebServiceHttp::RetornarNFsEntregues(
    const std::string &Login,
    const std::string &Senha,
    const std::string &CNPJEmissor,
    const std::string &viagemFechadas,
    const std::string &periodoHoras)
{
    return send(*this,
                ops::RetornarNFsEntregues,
                Login,
                Senha,
                CNPJEmissor,
                viagemFechadas,
                periodoHoras);
}

std::unique_ptr<StatusVeiculoElement> SiviraFullWebServiceHttp::RetornarStatusVeiculo(
    const std::string &Login, const std::string &Senha, const std::string &Placa)
{
    return send(*this, ops::RetornarStatusVeiculo, Login, Senha, Placa);
}

std::unique_ptr<StatusVeiculoElement> SiviraFullWebServiceHttp::ConsultarPlacaDisponivel(
    const std::string &Login, const std::string &Senha, const std::string &Placa)
{
    return send(*this, ops::ConsultarPlacaDisponivel, Login, Senha, Placa);
}

// IdViagem is text here and an int32 in the SOAP client; both send it under the same name from the
// shared table.
std::unique_ptr<RetornoElement> SiviraFullWebServiceHttp::CancelarViagemPlanejada(
    const std::string &Login,
    const std::string &Senha,
    const std::string &IdViagem,
    const std::string &Identificador,
    const std::string &Anomalia)
{
    return send(*this, ops::CancelarViagemPlanejada, Login, Senha, IdViagem, Identificador, Anomalia);
}

// Works on the registries it is given and leaves the counter alone, so a separate pair of
// registries can be filled apart from the shared ones. Clients must then be constructed with that
// same pair.
void registerContract(InvokableRegistry &interfaces,
                      RemotableTypeRegistry &types,
                      std::string_view targetNamespace)
{
    // No method or parameter information: parameters are plain elements of the target namespace
    // and the result is the one child of the response wrapper.
    interfaces.registerInterface("SiviraFullWebServiceSoap", targetNamespace, "utf-8");
    // The slash is added here, so the namespace is expected without one at its end: for a
    // namespace urn:x, Autenticar gets the action urn:x/Autenticar. The copy into a std::string is
    // needed because a string_view cannot be joined to a literal with +.
    interfaces.registerDefaultSoapAction("SiviraFullWebServiceSoap",
                                         std::string(targetNamespace) + "/%operationName%");
    // Set for the SOAP interface alone; the two interfaces in the loop below are registered
    // without it.
    interfaces.registerInvokeOptions("SiviraFullWebServiceSoap", ioDocument);
    // These names must equal the ones the GET and POST constructors pass to their base.
    for (const char *name : {"SiviraFullWebServiceHttpGet", "SiviraFullWebServiceHttpPost"}) {
        interfaces.registerInterface(name, targetNamespace, "utf-8");
        interfaces.registerDefaultSoapAction(name, "");
    }
    // The types get the same namespace as the interfaces, so an installation's own namespace
    // reaches both through one argument.
    RegisterTrackingTypes(types, targetNamespace);
}

void initialization(std::string_view targetNamespace)
{
    // Only the entry for which enter returns true registers anything; a different namespace passed
    // on a later entry has no effect.
    if (counter.enter())
        registerContract(InvokableRegistry::instance(),
                         RemotableTypeRegistry::instance(),
                         targetNamespace);
}

void finalization()
{
    // Balances one enter from initialization; the shared registries keep their entries.
    counter.leave();
}

} // namespace erp::contracts::tracking
