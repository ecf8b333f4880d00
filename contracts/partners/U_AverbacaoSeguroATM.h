/*
 * Declares the client for an endorsement service, the record of shipment fields one of its calls
 * sends, and the registration of its interface. The record exposes its fields as a table of names
 * and member pointers, so averbaATM can send them in a loop. A program calls initialization before
 * using a client with the default registries, so that the interface's encoding and SOAP action are
 * registered.
 */
#pragma once

// The cargo-insurance endorsement service: every call takes the account's user name, password and
// ATM code first and answers with text. RPC style with SOAP encoding, messages in ISO-8859-1.

#include "soap/InvokableRegistry.h"
#include "soap/SoapClient.h"
#include "soap/TypeRegistry.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace erp::contracts::U_AverbacaoSeguroATM {

// Fixed at compile time: unlike the other partner contracts, registerContract here takes no
// namespace argument.
inline constexpr std::string_view kTargetNamespace = "urn:ATMWebSvr";

/// The shipment fields of `averbaATM`, all of them text, in the order the call sends them.
struct AverbacaoATM
{
    // The members follow the order of the table in parameters, but it is the table that decides
    // what is sent and when. Amounts, dates and codes are plain strings, so the caller must format
    // them as the service expects; nothing here converts or validates them.
    std::string Serie;
    std::string Numero;
    std::string UFOrigem;
    std::string UFDestino;
    std::string Urbano;
    std::string TipoMercadoria;
    std::string ValorMercadoria;
    std::string Placa;
    std::string CodigoLiberacao;
    std::string CPFMotorista;
    std::string CNPJEmissor;
    std::string OCD;
    std::string IC;
    std::string RI;
    std::string TranspProprio;
    std::string DataEmissao;
    std::string TipoDocto;
    std::string TipoTransporte;
    std::string TipoMovimento;
    std::string TaxaRCFDC;
    std::string PercursoComplementar;
    std::string PercursoComplementarTransporte;
    std::string PercursoComplementarUFOrigem;
    std::string PercursoComplementarUFDestino;
    std::string RGMotorista;
    std::string Ramo;
    std::string Filial;
    std::string Rastreado;
    std::string Escolta;
    std::string Observacoes;
    std::string ValorContainner;
    std::string ValorAcessorios;
    std::string MeiosProprios;
    std::string DataEmbarque;
    std::string ValorFrete;
    std::string ValorDespesas;
    std::string ValorImpostos;
    std::string ValorLucrosEsperados;
    std::string ValorAvarias;
    std::string CodigoDaMercadoria;
    std::string HoraEmbarque;
    std::string CEPOrigem;
    std::string CEPDestino;
    std::string CNPJDDR;
    std::string MercadoriaNova;
    std::string TipoDeViagem;

    /// Each field's parameter name, in order.
    static std::span<const std::pair<std::string_view, std::string AverbacaoATM::*>> parameters();
};

// Holds no account data: the credentials are arguments of each call, so one client can serve
// several accounts in turn.
class ATMWebSvrPortType : public erp::soap::SoapClient
{
public:
    // With defaults for all three arguments this is also the default constructor; explicit
    // prevents transport settings from turning into a client silently. Passing other registries
    // lets a client work from a registration made apart from the shared one.
    explicit ATMWebSvrPortType(
        erp::soap::TransportSettings transport = {},
        const erp::soap::InvokableRegistry &interfaces = erp::soap::InvokableRegistry::instance(),
        const erp::soap::RemotableTypeRegistry &types = erp::soap::RemotableTypeRegistry::instance());

    // The documents travel as text: escaped, never put in the message as markup.
    std::string averbaCTe(const std::string &usuario,
                          const std::string &senha,
                          const std::string &codatm,
                          const std::string &xmlCTe);
    // Takes the same arguments as averbaCTe and differs only in the operation it calls.
    std::string averbaCTe20(const std::string &usuario,
                            const std::string &senha,
                            const std::string &codatm,
                            const std::string &xmlCTe);
    // The document goes out under the name xmlNFe, where the CT-e calls use xmlCTe.
    std::string averbaNFe(const std::string &usuario,
                          const std::string &senha,
                          const std::string &codatm,
                          const std::string &xmlNFe);
    // Same arguments as averbaNFe, under its own operation name.
    std::string averbaNFe20(const std::string &usuario,
                            const std::string &senha,
                            const std::string &codatm,
                            const std::string &xmlNFe);
    /// Sends the three account parameters and then the 46 shipment fields, empty ones included.
    std::string averbaATM(const std::string &usuario,
                          const std::string &senha,
                          const std::string &codatm,
                          const AverbacaoATM &averbacao);
    // Needs nothing beyond the account and returns the answer as unparsed text.
    std::string listaErros(const std::string &usuario,
                           const std::string &senha,
                           const std::string &codatm);
    // All ten arguments are strings, so the compiler cannot detect two that are swapped; keep to
    // the declared order when calling.
    std::string AddBackMail(const std::string &usuario,
                            const std::string &senha,
                            const std::string &codatm,
                            const std::string &aplicacao,
                            const std::string &assunto,
                            const std::string &remetentes,
                            const std::string &destinatarios,
                            const std::string &corpo,
                            const std::string &chave,
                            const std::string &chaveresp);

private:
    /// The account parameters and one document as text.
    std::string document(std::string_view operation,
                         const std::string &usuario,
                         const std::string &senha,
                         const std::string &codatm,
                         std::string_view parameter,
                         const std::string &xml);
};

// Writes to the given registry each time it is called, without consulting the unit's counter, so a
// separate registry can be filled directly.
void registerContract(erp::soap::InvokableRegistry &interfaces);

// Registers in the shared registry on the first entry only.
void initialization();
// Moves the counter back and leaves the registry entries in place.
void finalization();

} // namespace erp::contracts::U_AverbacaoSeguroATM
