#pragma once

#include "support/FakeHttpServer.h"

#include <mutex>
#include <string>
#include <vector>

namespace erp::test {

/// One address the fake postal-code service answers with.
struct EnderecoCep
{
    std::string cod_munic;
    std::string cep; ///< eight digits
    std::string endereco;
    std::string uf;
    std::string nome_munic;
    std::string bairro;
};

/// The postal-code service: POST /WS/ConsultaCepWS.dll/soap/IKRXCep on 127.0.0.1, RPC/encoded.
/// A request whose SOAP action does not name its operation, or whose pHashAut is not the expected
/// key, gets a Fault; any other gets the addresses the test set (or the Fault it asked for).
class FakeCep
{
public:
    FakeCep();

    /// The access key a request must carry.
    void esperaHash(const std::string &hash);

    /// The addresses of the next answers; `porReferencia` writes them as multi-references.
    void responde(std::vector<EnderecoCep> enderecos, bool porReferencia = true);
    /// The next answers are a Fault with this text.
    void respondeFalha(const std::string &texto);

    /// The service description GET /WS/ConsultaCepWS.dll/wsdl/IKRXCep answers with.
    void descricao(const std::string &wsdl);

    std::string baseUrl() const { return m_http.baseUrl(); }
    std::vector<FakeHttpServer::Received> recebidos() const { return m_http.received(); }

private:
    std::string resposta(const std::string &operacao) const;
    std::string hash() const;

    std::string m_hash;
    FakeHttpServer m_http;
    mutable std::mutex m_mutex;
    std::vector<EnderecoCep> m_enderecos;
    bool m_porReferencia = true;
    std::string m_falha;
    std::string m_wsdl;
};

} // namespace erp::test
