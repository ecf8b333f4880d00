#pragma once

#include "support/FakeHttpServer.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace erp::test {

/// The company's e-document manager: GET /ManagerAPIWeb/nfe/conscad on 127.0.0.1. A request whose
/// Basic credentials, headers or decoded query differ from what the company's settings say gets a
/// 403 naming what was wrong; any other gets the answer the test set.
class FakeManager
{
public:
    struct Esperado
    {
        std::string usuario;
        std::string senha;
        std::string grupo;
        std::string cnpjEmpresa;
    };

    /// Plain HTTP; with a PEM certificate and key, HTTPS.
    explicit FakeManager(Esperado esperado,
                         const std::string &certificado = {},
                         const std::string &chave = {});

    /// The next answers: status, body, and a delay before answering.
    void responde(const std::string &corpo,
                  int status = 200,
                  std::chrono::milliseconds atraso = std::chrono::milliseconds(0));

    /// The next answers' body sent in `pedacos` pieces, each after a pause of `pausa`.
    void respondeAosPoucos(const std::string &corpo, int pedacos, std::chrono::milliseconds pausa);

    /// The answer for one looked-up CNPJ (CNPJConsCad), in place of the common one.
    void respondePara(const std::string &cnpj, const std::string &corpo, int status = 200);

    int porta() const { return m_http->port(); }
    /// Requests received so far.
    int pedidos() const { return int(m_http->received().size()); }
    std::vector<FakeHttpServer::Received> recebidos() const { return m_http->received(); }

private:
    Esperado m_esperado;
    std::unique_ptr<FakeHttpServer> m_http;
    mutable std::mutex m_mutex;
    std::string m_corpo;
    int m_status = 200;
    std::chrono::milliseconds m_atraso{0};
    int m_pedacos = 1;
    std::chrono::milliseconds m_pausa{0};
    std::map<std::string, std::pair<std::string, int>> m_porCnpj;
};

/// A registry reply: status, text and the infCad blocks.
std::string RetornoSefaz(const std::string &cStat,
                         const std::string &xMotivo,
                         const std::vector<std::string> &blocos = {});

/// One infCad block; `ender` is the inside of <ender> (none when empty), `extras` goes before it.
std::string BlocoSefaz(const std::string &ie,
                       const std::string &cSit,
                       const std::string &xNome,
                       const std::string &ender = {},
                       const std::string &extras = {});

} // namespace erp::test
