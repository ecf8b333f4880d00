/*
 * Makes a postal-code SOAP service callable: it registers the interface and its record types with
 * the SOAP runtime, then builds clients whose two queries each send one request and return the
 * decoded addresses. The registration gives the namespaces, the SOAP action and the record layout
 * that the calls use, so `initialization()` belongs before the first call. `GetIKRXCep` works out
 * the address, directly or through the service description, and passes the HTTP limits from the
 * settings on to the client's transport.
 */
#include "WS_CEP.h"

#include "Settings.h"

#include "core/Error.h"
#include "http/HttpClient.h"
#include "soap/InvokableRegistry.h"
#include "soap/TypeRegistry.h"
#include "soap/UnitCounter.h"

#include <pugixml.hpp>

#include <cstring>

using namespace erp::soap;

namespace {

constexpr std::string_view kInterface = "IKRXCep";
constexpr std::string_view kNamespace = "urn:U_KRX-IKRXCep";
constexpr std::string_view kTypesNamespace = "urn:ActionWebService";
const QString kCaminhoSoap = QStringLiteral("/WS/ConsultaCepWS.dll/soap/IKRXCep");
const QString kCaminhoWsdl = QStringLiteral("/WS/ConsultaCepWS.dll/wsdl/IKRXCep");
UnitCounter contador;

// Drops a namespace prefix, so "wsdl:port" and "port" both compare as "port". The result points
// into the node's own name and is valid only while the document lives.
const char *nomeLocal(const pugi::xml_node &no)
{
    const char *nome = no.name();
    const char *doisPontos = std::strchr(nome, ':');
    return doisPontos ? doisPontos + 1 : nome;
}

/// The SOAP address of the port in a service description.
std::string EnderecoDoServico(const std::string &wsdl)
{
    pugi::xml_document documento;
    // pugixml skips a DOCTYPE by default; `parse_doctype` keeps it as a node, and the refusal
    // below depends on that.
    const pugi::xml_parse_result lido = documento.load_buffer(wsdl.data(),
                                                              wsdl.size(),
                                                              pugi::parse_default
                                                                  | pugi::parse_doctype);
    if (!lido)
        throw erp::Error(QStringLiteral("Descrição do serviço de CEP inválida: ")
                         + QString::fromUtf8(lido.description()));
    for (pugi::xml_node no = documento.first_child(); no; no = no.next_sibling()) {
        if (no.type() == pugi::node_doctype)
            throw erp::Error(QStringLiteral("Descrição do serviço de CEP com DOCTYPE recusada."));
    }
    // Descends service, port, address by local name. A missing attribute reads as an empty string
    // in pugixml, so the `strcmp` calls need no null check and such an element just fails to
    // match.
    for (pugi::xml_node servico : documento.document_element().children()) {
        if (std::strcmp(nomeLocal(servico), "service") != 0
            || std::strcmp(servico.attribute("name").value(), "IKRXCepservice") != 0)
            continue;
        for (pugi::xml_node porta : servico.children()) {
            if (std::strcmp(nomeLocal(porta), "port") != 0
                || std::strcmp(porta.attribute("name").value(), "IKRXCepPort") != 0)
                continue;
            for (pugi::xml_node endereco : porta.children()) {
                // An address with an empty location is passed over and the search goes on. The
                // return copies the text into a `std::string` before the document that owns it is
                // destroyed.
                if (std::strcmp(nomeLocal(endereco), "address") == 0
                    && *endereco.attribute("location").value())
                    return endereco.attribute("location").value();
            }
        }
    }
    throw erp::Error(
        QStringLiteral("Porta IKRXCepPort do serviço IKRXCepservice não encontrada na descrição."));
}

} // namespace

const RecordInfo &CepStruct::staticRecordInfo()
{
    // Built once, at the first call. Each entry ties a member to its element name in the message,
    // so renaming a string changes what is exchanged with the service.
    static const RecordInfo info
        = makeRecordInfo<CepStruct>("CepStruct",
                                    {field<&CepStruct::Fcod_munic>("cod_munic"),
                                     field<&CepStruct::Fcep>("cep"),
                                     field<&CepStruct::Fendereco>("endereco"),
                                     field<&CepStruct::Fuf>("uf"),
                                     field<&CepStruct::Fnome_munic>("nome_munic"),
                                     field<&CepStruct::Fbairro>("bairro")});
    return info;
}

void RegistraIKRXCep()
{
    // No invoke options: RPC style with SOAP encoding.
    InvokableRegistry &interfaces = InvokableRegistry::instance();
    interfaces.registerInterface(kInterface, kNamespace, "utf-8");
    // The placeholder stands for the operation's name, so one registration covers both queries.
    interfaces.registerDefaultSoapAction(kInterface, "urn:U_KRX-IKRXCep#%operationName%");
    RemotableTypeRegistry &tipos = RemotableTypeRegistry::instance();
    // The record types have a namespace of their own, different from the interface's.
    tipos.registerXSClass<CepStruct>(kTypesNamespace, "CepStruct", "CepStruct");
    tipos.registerXSInfo<CepStructArray>(kTypesNamespace, "CepStructArray");
}

namespace WS_CEP {

void initialization()
{
    if (contador.enter())
        RegistraIKRXCep();
}

void finalization()
{
    contador.leave();
}

} // namespace WS_CEP

IKRXCep::IKRXCep(TransportSettings transport)
    : DataProviderClient(std::string(kInterface), std::move(transport))
{}

CepStructArray IKRXCep::ConsultaCep(const std::string &pHashAut,
                                    const std::string &cep,
                                    const std::string &pInfo)
{
    // `result` binds this local as the destination of the reply; the caller then owns the returned
    // records through their `unique_ptr`s.
    CepStructArray retorno;
    invoke("ConsultaCep",
           {in("pHashAut", pHashAut), in("cep", cep), in("pInfo", pInfo)},
           result(retorno));
    return retorno;
}

CepStructArray IKRXCep::ConsultaEndereco(const std::string &pHashAut,
                                         const std::string &endereco,
                                         const std::string &bairro,
                                         const std::string &nome_munic,
                                         const std::string &uf,
                                         std::int32_t limit,
                                         const std::string &pInfo)
{
    CepStructArray retorno;
    invoke("ConsultaEndereco",
           {in("pHashAut", pHashAut),
            in("endereco", endereco),
            in("bairro", bairro),
            in("nome_munic", nome_munic),
            in("uf", uf),
            in("limit", limit),
            in("pInfo", pInfo)},
           result(retorno));
    return retorno;
}

std::unique_ptr<IKRXCep> GetIKRXCep(bool UseWSDL, const QString &Addr)
{
    // Only the limits, the CA file and the credential hosts are copied; the address is set further
    // down.
    const erp::http::Request http = erp::settings::httpRequest();
    TransportSettings transporte;
    transporte.connectTimeoutMs = http.connectTimeoutMs;
    transporte.totalTimeoutMs = http.totalTimeoutMs;
    transporte.caFile = http.caFile;
    transporte.plainCredentialHosts = http.plainCredentialHosts;
    transporte.maxReplyBytes = erp::settings::bytes(QStringLiteral("soap/max_reply_bytes"),
                                                    erp::soap::kDefaultMaxReplyBytes);

    QString endereco = Addr;
    // A given address is used exactly as passed. With `UseWSDL` it must therefore be that of the
    // description, otherwise that of the SOAP endpoint.
    if (endereco.isEmpty()) {
        const QString servidor = erp::settings::value(QStringLiteral("cep/host")).trimmed();
        if (servidor.isEmpty())
            throw erp::Error(
                QStringLiteral("Servidor do serviço de CEP não configurado (cep/host)."));
        // Both paths begin with a slash, so the setting should end without one.
        endereco = servidor + (UseWSDL ? kCaminhoWsdl : kCaminhoSoap);
    }
    if (UseWSDL) {
        // A copy of the settings' request, so the description is fetched under the same limits as
        // the later calls.
        erp::http::Request pedido = http;
        pedido.url = endereco.toStdString();
        const erp::http::Response resposta = erp::http::send(pedido);
        if (resposta.status != 200)
            throw erp::Error(
                QStringLiteral("Descrição do serviço de CEP: HTTP %1").arg(resposta.status));
        // From here the port address read from the description decides where messages go, even if
        // its host differs from the configured one.
        transporte.url = EnderecoDoServico(resposta.body);
    } else {
        transporte.url = endereco.toStdString();
    }
    return std::make_unique<IKRXCep>(std::move(transporte));
}
