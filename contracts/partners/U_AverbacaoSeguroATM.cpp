/*
 * Client for a text-based RPC service whose calls all start with the same three account arguments.
 * The helper account builds that prefix; the four document calls add one XML text through
 * document, averbaATM adds the fields listed in a member-pointer table, and AddBackMail adds its
 * message fields. Each path ends in the inherited call template, which returns the answer as a
 * string that is passed on without being interpreted. Registration under the same interface name
 * is done once through the unit's counter.
 */
#include "partners/U_AverbacaoSeguroATM.h"

#include "soap/UnitCounter.h"

namespace erp::contracts::U_AverbacaoSeguroATM {

using namespace erp::soap;

namespace {
UnitCounter counter;

// Starts each argument list in the fixed order user, password, ATM code. It returns a new vector,
// so callers can append their own arguments without affecting another call.
std::vector<Arg> account(const std::string &usuario,
                         const std::string &senha,
                         const std::string &codatm)
{
    return {in("usuario", usuario), in("senha", senha), in("codatm", codatm)};
}
} // namespace

// Pairs each wire name with a pointer to the member that holds its value, so one loop can send the
// whole record. A new field needs both a member and a row here; a member without a row would
// compile but would not be sent. The row order is the sending order.
std::span<const std::pair<std::string_view, std::string AverbacaoATM::*>> AverbacaoATM::parameters()
{
    // Static storage keeps the array alive after the return, which the returned span needs because
    // it only refers to the rows.
    static const std::pair<std::string_view, std::string AverbacaoATM::*> table[] = {
        {"Serie", &AverbacaoATM::Serie},
        {"Numero", &AverbacaoATM::Numero},
        {"UFOrigem", &AverbacaoATM::UFOrigem},
        {"UFDestino", &AverbacaoATM::UFDestino},
        {"Urbano", &AverbacaoATM::Urbano},
        {"TipoMercadoria", &AverbacaoATM::TipoMercadoria},
        {"ValorMercadoria", &AverbacaoATM::ValorMercadoria},
        {"Placa", &AverbacaoATM::Placa},
        {"CodigoLiberacao", &AverbacaoATM::CodigoLiberacao},
        {"CPFMotorista", &AverbacaoATM::CPFMotorista},
        {"CNPJEmissor", &AverbacaoATM::CNPJEmissor},
        {"OCD", &AverbacaoATM::OCD},
        {"IC", &AverbacaoATM::IC},
        {"RI", &AverbacaoATM::RI},
        {"TranspProprio", &AverbacaoATM::TranspProprio},
        {"DataEmissao", &AverbacaoATM::DataEmissao},
        {"TipoDocto", &AverbacaoATM::TipoDocto},
        {"TipoTransporte", &AverbacaoATM::TipoTransporte},
        {"TipoMovimento", &AverbacaoATM::TipoMovimento},
        {"TaxaRCFDC", &AverbacaoATM::TaxaRCFDC},
        {"PercursoComplementar", &AverbacaoATM::PercursoComplementar},
        {"PercursoComplementarTransporte", &AverbacaoATM::PercursoComplementarTransporte},
        {"PercursoComplementarUFOrigem", &AverbacaoATM::PercursoComplementarUFOrigem},
        {"PercursoComplementarUFDestino", &AverbacaoATM::PercursoComplementarUFDestino},
        {"RGMotorista", &AverbacaoATM::RGMotorista},
        {"Ramo", &AverbacaoATM::Ramo},
        {"Filial", &AverbacaoATM::Filial},
        {"Rastreado", &AverbacaoATM::Rastreado},
        {"Escolta", &AverbacaoATM::Escolta},
        {"Observacoes", &AverbacaoATM::Observacoes},
        {"ValorContainner", &AverbacaoATM::ValorContainner},
        {"ValorAcessorios", &AverbacaoATM::ValorAcessorios},
        {"MeiosProprios", &AverbacaoATM::MeiosProprios},
        {"DataEmbarque", &AverbacaoATM::DataEmbarque},
        {"ValorFrete", &AverbacaoATM::ValorFrete},
        {"ValorDespesas", &AverbacaoATM::ValorDespesas},
        {"ValorImpostos", &AverbacaoATM::ValorImpostos},
        {"ValorLucrosEsperados", &AverbacaoATM::ValorLucrosEsperados},
        {"ValorAvarias", &AverbacaoATM::ValorAvarias},
        {"CodigoDaMercadoria", &AverbacaoATM::CodigoDaMercadoria},
        {"HoraEmbarque", &AverbacaoATM::HoraEmbarque},
        {"CEPOrigem", &AverbacaoATM::CEPOrigem},
        {"CEPDestino", &AverbacaoATM::CEPDestino},
        {"CNPJDDR", &AverbacaoATM::CNPJDDR},
        {"MercadoriaNova", &AverbacaoATM::MercadoriaNova},
        {"TipoDeViagem", &AverbacaoATM::TipoDeViagem},
    };
    return table;
}

// The interface name must equal the one used in registerContract, since it is the shared key
// between this client and its registry entries.
ATMWebSvrPortType::ATMWebSvrPortType(TransportSettings transport,
                                     const InvokableRegistry &interfaces,
                                     const RemotableTypeRegistry &types)
    : SoapClient("ATMWebSvrPortType", std::move(transport), interfaces, types)
{}

std::string ATMWebSvrPortType::averbaCTe(const std::string &usuario,
                                         const std::string &senha,
                                         const std::string &codatm,
                                         const std::string &xmlCTe)
{
    // Only the operation and the name of the document argument vary between the four document
    // calls; the rest is shared in document.
    return document("averbaCTe", usuario, senha, codatm, "xmlCTe", xmlCTe);
}

std::string ATMWebSvrPortType::averbaCTe20(const std::string &usuario,
                                           const std::string &senha,
                                           const std::string &codatm,
                                           const std::string &xmlCTe)
{
    // Differs from averbaCTe in the operation name alone: the document argument is still called
    // xmlCTe.
    return document("averbaCTe20", usuario, senha, codatm, "xmlCTe", xmlCTe);
}

std::string ATMWebSvrPortType::averbaNFe(const std::string &usuario,
                                         const std::string &senha,
                                         const std::string &codatm,
                                         const std::string &xmlNFe)
{
    return document("averbaNFe", usuario, senha, codatm, "xmlNFe", xmlNFe);
}

std::string ATMWebSvrPortType::averbaNFe20(const std::string &usuario,
                                           const std::string &senha,
                                           const std::string &codatm,
                                           const std::string &xmlNFe)
{
    // As with the CT-e pair, the operation changes while the argument name stays xmlNFe.
    return document("averbaNFe20", usuario, senha, codatm, "xmlNFe", xmlNFe);
}

// The operation and parameter names come from the callers as literals. The XML is neither parsed
// nor checked here, so an empty document is sent on like any other text.
std::string ATMWebSvrPortType::document(std::string_view operation,
                                        const std::string &usuario,
                                        const std::string &senha,
                                        const std::string &codatm,
                                        std::string_view parameter,
                                        const std::string &xml)
{
    std::vector<Arg> args = account(usuario, senha, codatm);
    args.push_back(in(parameter, xml));
    // The list is moved because it is not used again, which spares a copy of a possibly large
    // document.
    return call<std::string>(operation, std::move(args));
}

std::string ATMWebSvrPortType::averbaATM(const std::string &usuario,
                                         const std::string &senha,
                                         const std::string &codatm,
                                         const AverbacaoATM &averbacao)
{
    std::vector<Arg> args = account(usuario, senha, codatm);
    // Reads each member through its pointer: the row for Serie adds an argument named Serie
    // holding averbacao.Serie. With 46 rows the list ends at 3 + 46 = 49 arguments, and fields
    // left unset go out as empty text rather than being dropped.
    for (const auto &[name, member] : AverbacaoATM::parameters())
        args.push_back(in(name, averbacao.*member));
    return call<std::string>("averbaATM", std::move(args));
}

std::string ATMWebSvrPortType::listaErros(const std::string &usuario,
                                          const std::string &senha,
                                          const std::string &codatm)
{
    // The account arguments are the whole request, so the helper's list is passed on directly.
    return call<std::string>("listaErros", account(usuario, senha, codatm));
}

std::string ATMWebSvrPortType::AddBackMail(const std::string &usuario,
                                           const std::string &senha,
                                           const std::string &codatm,
                                           const std::string &aplicacao,
                                           const std::string &assunto,
                                           const std::string &remetentes,
                                           const std::string &destinatarios,
                                           const std::string &corpo,
                                           const std::string &chave,
                                           const std::string &chaveresp)
{
    std::vector<Arg> args = account(usuario, senha, codatm);
    // Elements of an initializer list are const, so the loop takes each one by value and moves
    // that copy into the list. The seven fields follow the account in the order written, giving
    // ten arguments.
    for (Arg arg : {in("aplicacao", aplicacao),
                    in("assunto", assunto),
                    in("remetentes", remetentes),
                    in("destinatarios", destinatarios),
                    in("corpo", corpo),
                    in("chave", chave),
                    in("chaveresp", chaveresp)})
        args.push_back(std::move(arg));
    return call<std::string>("AddBackMail", std::move(args));
}

void registerContract(InvokableRegistry &interfaces)
{
    // The encoding differs from the utf-8 the other partner services register. No document option
    // is set here, in keeping with the RPC style of this service.
    interfaces.registerInterface("ATMWebSvrPortType", kTargetNamespace, "ISO-8859-1");
    // The namespace is written out again in this literal, so a change to kTargetNamespace has to
    // be made here too. For listaErros the action ends in #listaErros.
    interfaces.registerDefaultSoapAction("ATMWebSvrPortType", "urn:ATMWebSvr#%operationName%");
}

void initialization()
{
    // Later entries skip the registration; the counter belongs to this unit alone.
    if (counter.enter())
        registerContract(InvokableRegistry::instance());
}

void finalization()
{
    counter.leave();
}

} // namespace erp::contracts::U_AverbacaoSeguroATM
