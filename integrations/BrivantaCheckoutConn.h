#pragma once

#include "db/Database.h"
#include "db/Query.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

/// How a call authenticates: HTTP Basic with the API's user and password, or its bearer token.
enum class TAutenticacao { BASIC, OAUTH2 };

/// The table-driven REST client: each outside API is a row of NUVRA_MAT.INTEGRACAO_API, each of
/// its operations a row of NUVRA_MAT.INTEGRACAO_RECURSO, and every call made under a configured
/// operation name is logged in NUVRA_MAT.INTEGRACAO_LOG. It works on a connection of its own,
/// logged in with the current session's credentials, where every write commits on its own.
/// One instance serves one operation of its caller.
class TBrivantaCheckoutConn : public QObject
{
    Q_OBJECT
public:
    explicit TBrivantaCheckoutConn(QObject *AOwner = nullptr);
    ~TBrivantaCheckoutConn() override;

    erp::db::Database *FDConnection;    // owned (child); opens on first use
    erp::db::Query *TDadosAPI;          // owned (child): the API row
    erp::db::Query *TIntegracaoRecurso; // owned (child): the resource row

    /// Takes the login of the library data module's "Data_Base"; "Não foi possível conectar ao
    /// banco de dados." when there is none.
    void FDConnectionBeforeConnect(erp::db::Database &Conexao);
    /// The session set-up: the role, the session parameters, and the lock time-out that makes a
    /// row held by the module's own open transaction fail the call instead of hanging it.
    void FDConnectionAfterConnect(erp::db::Database &Conexao);

    /// One call: the first letter of AOperacao picks the method ("I" POST, "U" PUT, "G" GET, "D"
    /// DELETE, else PATCH), AJson goes as the body with every method, to the API's address + "/"
    /// + AServico [+ "/" + AParametro]. "OK", or the error JSON text; never raises for a failed
    /// call. AJsonRetorno receives the reply body (or a JSON standing in for it), AStatusCode the
    /// HTTP status (unchanged when no reply came). Logged under ARecurso when that resource is
    /// configured.
    QString RequestJson(const QString &AIdAPI,
                        const QString &AOperacao,
                        const QString &AServico,
                        const QString &ARecurso,
                        const QString &Aid_integracao,
                        const nlohmann::ordered_json &AJson,
                        const QString &AParametro,
                        int &AStatusCode,
                        QString &AJsonRetorno,
                        const QString &AMetodoLog,
                        TAutenticacao AAutenticacao,
                        bool AVerificaVigencia,
                        bool ADataVigente);

    /// True when the API has an address and a resource of that name (ignoring case).
    bool RecursoHabilitado(const QString &AIdAPI, const QString &ANomeRecurso);
    /// The resource's service path, or the name itself when it is not configured. AIdAPI must be
    /// an integer text (the conversion error is raised otherwise).
    QString RetornaNomeServico(const QString &AIdAPI, const QString &ANomeRecurso);
    /// {"documento", "operacao", "id_integracao" (a number)}.
    static nlohmann::ordered_json RetornaHeadJson(const QString &ADocumento,
                                                  const QString &AOperacao,
                                                  const QString &Aid_integracao);
    /// "delete" for "D", "insert" for "I", "update" for anything else.
    static QString RetornaOperacao(const QString &AOperacao);
    /// The local date and time to the second, as the integration's rows keep it.
    static QDateTime Agora();

    // The helpers of RequestJson.

    /// {"errorCode": "404", "status": "Erro", "message": AMensagem}.
    static nlohmann::ordered_json RetornaJsonErro(const QString &AMensagem);
    /// The payment-query reply that stands in for an empty 404 after the link expired, stamped
    /// with the current UTC time.
    static QString RetornaJsonPedidoExpirado();
    /// The method of a letter: "I" POST, "U" PUT, "G" GET, "D" DELETE, anything else PATCH.
    static QString RetornaMetodoRequisicao(const QString &AOperacao);
    /// Logs one call under the resource of that name; nothing when it is not configured. The log
    /// row and the resource's stamp are written together or not at all; a failure never reaches
    /// the caller.
    void GravaLogIntegracao(const QString &AIdAPI,
                            const QString &ARecurso,
                            const QString &AMetodo,
                            int AStatusCode,
                            const QString &AChave,
                            const QString &AJsonEnvio,
                            const QString &AJsonRetorno);
    /// The next value of a sequence named by a plain identifier; "Sequence <name> não existe!"
    /// otherwise.
    double ProximoValorSequencia(const QString &ASequencia);

private:
    /// Opens TIntegracaoRecurso on the API's resource of that name (ignoring case), which must
    /// also have an address when AExigeUrl; false when there is no such row.
    bool AbreRecurso(const QString &AIdAPI, const QString &ANomeRecurso, bool AExigeUrl);
    /// Opens TDadosAPI on the API; false when AIdAPI is not a number or there is no such API.
    bool AbreDadosAPI(const QString &AIdAPI);
};
