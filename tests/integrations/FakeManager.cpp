/*
 * Answers one registry-lookup route as a test has arranged and builds the XML bodies such answers
 * carry. Construction registers the handler and starts the server; from then on tests change the
 * answer through the setters while the handler runs on the server's threads, so both sides touch
 * the answer fields only under m_mutex. A request is first checked against m_esperado, then
 * answered with the common settings, overridden by the entry for its CNPJConsCad if there is one.
 */
#include "FakeManager.h"

#include <QByteArray>

#include <algorithm>
#include <thread>
#include <tuple>

namespace erp::test {

// The handler keeps `this`, which cannot go stale through a copy or move because the mutex member
// forbids both. m_esperado needs no lock, as nothing changes it after construction.
FakeManager::FakeManager(Esperado esperado, const std::string &certificado, const std::string &chave)
    : m_esperado(std::move(esperado))
    , m_http(certificado.empty() ? std::make_unique<FakeHttpServer>()
                                 : std::make_unique<FakeHttpServer>(certificado, chave))
{
    m_http->server()
        .Get("/ManagerAPIWeb/nfe/conscad",
             [this](const httplib::Request &req, httplib::Response &res) {
                 std::string corpo;
                 int status = 200;
                 std::chrono::milliseconds atraso{0};
                 int pedacos = 1;
                 std::chrono::milliseconds pausa{0};
                 {
                     // Copies everything in one go under the lock, so a setter running meanwhile
                     // cannot mix two answers, and the sleeps further down do not hold up the
                     // setters.
                     std::lock_guard lock(m_mutex);
                     corpo = m_corpo;
                     status = m_status;
                     atraso = m_atraso;
                     pedacos = m_pedacos;
                     pausa = m_pausa;
                     const auto it = m_porCnpj.find(req.get_param_value("CNPJConsCad"));
                     // The entry replaces body and status only; delay, pieces and pause remain
                     // those of the common answer.
                     if (it != m_porCnpj.end())
                         std::tie(corpo, status) = it->second;
                 }
                 const std::string basic = "Basic "
                                           + QByteArray::fromStdString(m_esperado.usuario + ":"
                                                                       + m_esperado.senha)
                                                 .toBase64()
                                                 .toStdString();
                 // Gathers the mismatches before answering: bad credentials plus a missing UF give
                 // "auth;consulta;".
                 std::string erro;
                 if (req.get_header_value("Authorization") != basic)
                     erro += "auth;";
                 if (req.get_header_value("encode") != "true")
                     erro += "encode;";
                 if (req.get_header_value("cnpj") != m_esperado.cnpjEmpresa)
                     erro += "header cnpj;";
                 if (req.get_header_value("grupo") != m_esperado.grupo)
                     erro += "header grupo;";
                 // httplib decodes the query, so a group such as "GRUPO 1&2 /?" matches only if
                 // the client escaped it; a bare & would end the value at "GRUPO 1".
                 if (req.get_param_value("grupo") != m_esperado.grupo)
                     erro += "grupo;";
                 if (req.get_param_value("cnpj") != m_esperado.cnpjEmpresa)
                     erro += "cnpj;";
                 // Presence is enough here: empty values pass.
                 if (!req.has_param("CNPJConsCad") || !req.has_param("UF"))
                     erro += "consulta;";
                 if (!erro.empty()) {
                     res.status = 403;
                     res.set_content(erro, "text/plain");
                     return;
                 }
                 std::this_thread::sleep_for(atraso);
                 res.status = status;
                 if (pedacos <= 1) {
                     res.set_content(corpo, "application/xml; charset=utf-8");
                     return;
                 }
                 // Rounds up so that the pieces cover the body: 10 bytes in 4 pieces give (10 + 3)
                 // / 4 = 3, sent as 3, 3, 3 and 1. Rounding can also leave fewer pieces than
                 // asked: 5 bytes in 4 go as 2, 2 and 1.
                 const size_t tamanho = (corpo.size() + size_t(pedacos) - 1) / size_t(pedacos);
                 // The provider runs after this handler has returned, so it captures copies;
                 // `enviado` is the number of body bytes already sent.
                 res.set_chunked_content_provider("application/xml; charset=utf-8",
                                                  [corpo, tamanho, pausa](size_t enviado,
                                                                          httplib::DataSink &sink) {
                                                      // Reached at once for an empty body, where `tamanho`
                                                      // is 0 as well.
                                                      if (enviado >= corpo.size()) {
                                                          sink.done();
                                                          return true;
                                                      }
                                                      std::this_thread::sleep_for(pausa);
                                                      const size_t n = std::min(tamanho,
                                                                                corpo.size()
                                                                                    - enviado);
                                                      return sink.write(corpo.data() + enviado, n);
                                                  });
             });
    // Last, so that the route exists before the first request can arrive.
    m_http->start();
}

// Leaves the entries of respondePara in place; they still win for their CNPJs.
void FakeManager::responde(const std::string &corpo, int status, std::chrono::milliseconds atraso)
{
    std::lock_guard lock(m_mutex);
    m_corpo = corpo;
    m_status = status;
    m_atraso = atraso;
    // Undoes an earlier respondeAosPoucos; m_pausa may stay, as an answer in one piece does not
    // use it.
    m_pedacos = 1;
}

void FakeManager::respondeAosPoucos(const std::string &corpo,
                                    int pedacos,
                                    std::chrono::milliseconds pausa)
{
    std::lock_guard lock(m_mutex);
    m_corpo = corpo;
    // Status and delay are reset, so what an earlier responde set does not carry over.
    m_status = 200;
    m_atraso = std::chrono::milliseconds(0);
    m_pedacos = pedacos;
    m_pausa = pausa;
}

void FakeManager::respondePara(const std::string &cnpj, const std::string &corpo, int status)
{
    std::lock_guard lock(m_mutex);
    m_porCnpj[cnpj] = {corpo, status};
}

// Texts go into the XML unescaped, so callers pass them already escaped; the blocks follow cUF in
// the order given.
std::string RetornoSefaz(const std::string &cStat,
                         const std::string &xMotivo,
                         const std::vector<std::string> &blocos)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                      "<retConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">"
                      "<infCons><verAplic>SP-NFE-1</verAplic><cStat>"
                      + cStat + "</cStat><xMotivo>" + xMotivo
                      + "</xMotivo><UF>SP</UF><CNPJ>11222333000181</CNPJ>"
                        "<dhCons>2026-12-17T20:00:00-03:00</dhCons><cUF>35</cUF>";
    for (const std::string &b : blocos)
        xml += b;
    return xml + "</infCons></retConsCad>";
}

std::string BlocoSefaz(const std::string &ie,
                       const std::string &cSit,
                       const std::string &xNome,
                       const std::string &ender,
                       const std::string &extras)
{
    std::string b = "<infCad><IE>" + ie + "</IE><CNPJ>11222333000181</CNPJ><UF>SP</UF><cSit>" + cSit
                    + "</cSit><indCredNFe>1</indCredNFe><xNome>" + xNome + "</xNome>" + extras
                    + "<xRegApur>NORMAL</xRegApur><CNAE>1011201</CNAE>";
    // Without an address the element is left out altogether, not written empty.
    if (!ender.empty())
        b += "<ender>" + ender + "</ender>";
    return b + "</infCad>";
}

} // namespace erp::test
