/*
 * Runs a local HTTP server that answers two SOAP operations and serves a WSDL text, so that client
 * code can be tested without the real postal code service. A test first sets the expected key, the
 * addresses or a fault, and the WSDL; requests then read that state. Requests are handled on the
 * server's threads, so the setters and readers share one mutex. A request has to pass the
 * SOAPAction check and then the key check before the configured reply is built.
 */
#include "FakeCep.h"

#include <pugixml.hpp>

#include <cstring>

namespace erp::test {

namespace {

// Ends with Envelope and Body still open. Whoever starts a reply with it must close both, as falha
// and resposta do.
const char *const kEnvelope
    = R"(<?xml version="1.0" encoding="UTF-8"?>)"
      R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" )"
      R"(xmlns:xsd="http://www.w3.org/2001/XMLSchema" )"
      R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
      R"(xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/">)"
      R"(<SOAP-ENV:Body SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)";

// The text is inserted without escaping, so characters such as & or < have to be passed as XML
// entities already. The constructor recognises the result by its Fault element and sets the status
// from it.
std::string falha(const std::string &texto)
{
    return std::string(kEnvelope)
           + "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>" + texto
           + "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Shared by both reply layouts, so an address carries the same six fields in the same order in
// either. Values go in unescaped here too.
std::string campos(const EnderecoCep &e)
{
    auto campo = [](const char *nome, const std::string &valor) {
        return std::string("<") + nome + " xsi:type=\"xsd:string\">" + valor + "</" + nome + ">";
    };
    return campo("cod_munic", e.cod_munic) + campo("cep", e.cep) + campo("endereco", e.endereco)
           + campo("uf", e.uf) + campo("nome_munic", e.nome_munic) + campo("bairro", e.bairro);
}

/// The text of the request's accessor `nome` (any namespace prefix on the operation element).
std::string parametro(const std::string &corpo, const char *nome)
{
    pugi::xml_document doc;
    // A body that is not well-formed XML gives an empty string, the same result as a missing
    // accessor.
    if (!doc.load_buffer(corpo.data(), corpo.size()))
        return {};
    const pugi::xpath_node no = doc.select_node(
        (std::string("//*[local-name()='Body']/*/*[local-name()='") + nome + "']").c_str());
    return no ? no.node().text().as_string() : std::string();
}

} // namespace

FakeCep::FakeCep()
{
    // No lock is taken in this handler because hash() and resposta() each take it themselves;
    // holding it here as well would deadlock on a mutex that is not recursive.
    m_http.server().Post("/WS/ConsultaCepWS.dll/soap/IKRXCep",
                         [this](const httplib::Request &req, httplib::Response &res) {
                             std::string operacao;
                             for (const char *op : {"ConsultaCep", "ConsultaEndereco"}) {
                                 // The colon and the blank tie the match to an opening tag with a
                                 // prefix and an attribute. "<NS1:ConsultaCep xmlns:NS1=..."
                                 // matches, while the closing tag, where ">" follows the name,
                                 // does not.
                                 if (req.body.find(std::string(":") + op + " ") != std::string::npos)
                                     operacao = op;
                             }
                             std::string corpo;
                             // The header value must include its double quotes and name the same
                             // operation as the body. A missing header reads as empty and ends in
                             // the fault below.
                             if (operacao.empty()
                                 || req.get_header_value("SOAPAction")
                                        != "\"urn:U_KRX-IKRXCep#" + operacao + "\"") {
                                 corpo = falha("SOAPAction inválida");
                             } else if (parametro(req.body, "pHashAut") != hash()) {
                                 corpo = falha("Chave de acesso inválida");
                             } else {
                                 corpo = resposta(operacao);
                             }
                             // Derived from the finished body, so all three sources of a fault,
                             // including the one set by respondeFalha, get the 500 that SOAP over
                             // HTTP prescribes.
                             res.status = corpo.find("SOAP-ENV:Fault") != std::string::npos ? 500
                                                                                            : 200;
                             res.set_content(corpo, "text/xml; charset=utf-8");
                         });
    m_http.server().Get("/WS/ConsultaCepWS.dll/wsdl/IKRXCep",
                        [this](const httplib::Request &, httplib::Response &res) {
                            std::lock_guard lock(m_mutex);
                            res.set_content(m_wsdl, "text/xml; charset=utf-8");
                        });
    // Started last, so both routes exist before the first request can arrive.
    m_http.start();
}

void FakeCep::descricao(const std::string &wsdl)
{
    std::lock_guard lock(m_mutex);
    m_wsdl = wsdl;
}

void FakeCep::esperaHash(const std::string &hash)
{
    std::lock_guard lock(m_mutex);
    m_hash = hash;
}

// Returns a copy made under the lock, so the caller can compare it after the lock is released.
std::string FakeCep::hash() const
{
    std::lock_guard lock(m_mutex);
    return m_hash;
}

// Clears any earlier fault, so the latest call decides the reply. An empty list is valid and
// produces an array of size 0.
void FakeCep::responde(std::vector<EnderecoCep> enderecos, bool porReferencia)
{
    std::lock_guard lock(m_mutex);
    m_enderecos = std::move(enderecos);
    m_porReferencia = porReferencia;
    m_falha.clear();
}

// The fault takes precedence over the addresses, which stay stored, until responde is called. An
// empty text sets no fault, because resposta tests for a non-empty one.
void FakeCep::respondeFalha(const std::string &texto)
{
    std::lock_guard lock(m_mutex);
    m_falha = texto;
}

std::string FakeCep::resposta(const std::string &operacao) const
{
    std::lock_guard lock(m_mutex);
    if (!m_falha.empty())
        return falha(m_falha);
    const std::string n = std::to_string(m_enderecos.size());
    std::string corpo = std::string(kEnvelope) + "<NS1:" + operacao
                        + "Response xmlns:NS1=\"urn:U_KRX-IKRXCep\">";
    // Multi-reference layout: the return element only points to the array, which follows the
    // response element inside Body, and the array points to the structs after it. The array has id
    // 1, so the structs start at 2; two addresses give items #2 and #3.
    if (m_porReferencia) {
        corpo += "<return href=\"#1\"/></NS1:" + operacao + "Response>"
                 + "<NS2:CepStructArray xmlns:NS2=\"urn:ActionWebService\" id=\"1\" "
                   "xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"NS2:CepStruct["
                 + n + "]\">";
        for (size_t i = 0; i < m_enderecos.size(); ++i)
            corpo += "<item href=\"#" + std::to_string(i + 2) + "\"/>";
        corpo += "</NS2:CepStructArray>";
        // A second loop is needed because the structs stand beside the array, not in it. Its ids
        // must use the same i + 2 as the references above or they would point nowhere.
        for (size_t i = 0; i < m_enderecos.size(); ++i) {
            corpo += "<NS2:CepStruct xmlns:NS2=\"urn:ActionWebService\" id=\""
                     + std::to_string(i + 2) + "\" xsi:type=\"NS2:CepStruct\">"
                     + campos(m_enderecos[i]) + "</NS2:CepStruct>";
        }
    } else {
        // Inline layout: the structs are nested in the return element, so no ids are needed and
        // the response element is closed only after them.
        corpo += "<return xmlns:NS2=\"urn:ActionWebService\" xsi:type=\"SOAP-ENC:Array\" "
                 "SOAP-ENC:arrayType=\"NS2:CepStruct["
                 + n + "]\">";
        for (const EnderecoCep &e : m_enderecos)
            corpo += "<CepStruct xsi:type=\"NS2:CepStruct\">" + campos(e) + "</CepStruct>";
        corpo += "</return></NS1:" + operacao + "Response>";
    }
    return corpo + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

} // namespace erp::test
