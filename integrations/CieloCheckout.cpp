/*
 * Runs one payment-link or card-transaction operation for an order against the Cielo Checkout API
 * and stores the outcome in the order and its card history. The public operations all go through
 * Executa, which opens a connection for that one call, loads and checks the order, renews the
 * access token when needed, sends the request and hands the reply to the handler for that kind of
 * operation. FConexao, FSequencialPedido and the open TPedido row are shared by these steps, so an
 * instance can run one operation at a time and the handlers work only inside Executa. The
 * operations also depend on one another through the database: creating a link stores the link id,
 * querying its payment stores the order number, and that number is what a later cancel or capture
 * sends. The history rows written by one operation supply the amount and validity that later ones
 * check.
 */
#include "CieloCheckout.h"

#include "core/Error.h"
#include "http/HttpClient.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <memory>
#include <optional>

using erp::Value;
using erp::db::Database;
using erp::db::Query;
using Json = nlohmann::ordered_json;

namespace {

/// What an operation calls, with what, and how it reads the reply.
struct Definicao
{
    // Used both to find the configured service path and as the name under which the call is
    // logged, so it must match the resource's row, ignoring case.
    const char *recurso; // NOME_RECURSO
    const char *letra;   // method letter, also the logged kind
};

// Maps an operation to its resource and method letter. Cancel and capture use "U" because both
// change an existing transaction; they differ by resource and by the suffix Executa adds to the
// path.
Definicao definicao(TCieloCheckout::Operacao op)
{
    using O = TCieloCheckout::Operacao;
    switch (op) {
    case O::CriarLink:
        return {"CriarLinkPagamento", "I"};
    case O::AtualizarLink:
        return {"AtualizarLinkPagamento", "U"};
    case O::ConsultarLink:
        return {"ConsultarLinkPagamento", "G"};
    case O::ExcluirLink:
        return {"ExcluirLinkPagamento", "D"};
    case O::PagamentoIDLink:
        return {"ConsultarPagamentoIDLink", "G"};
    case O::PagamentoOrderNumber:
        return {"ConsultarPagamentoCheckoutOrderNumber", "G"};
    case O::Cancelar:
        return {"CancelarTransacao", "U"};
    case O::Capturar:
        return {"CapturarTransacao", "U"};
    }
    // Reached only by a value outside the enumeration, since each listed operation returns from
    // the switch.
    return {"", ""};
}

/// The validity the provider's link and payment replies leave implicit: 15 days.
constexpr qint64 VigenciaPadraoSegundos = 360 * 60 * 60;

// Also what the caller sees when the resource is not configured: no request is sent, the reply
// stays empty, and the handler that tries to read it raises this text.
const QString RetornoVazio = QStringLiteral("Retorno da API vazio. Por favor verifique.");

// The JSON library holds its strings as UTF-8 and refuses to serialise anything else, so text
// passes through here before it enters a body.
std::string utf8(const QString &texto)
{
    return texto.toStdString();
}

/// A provider id as one path segment: percent-encoded, so it cannot reach another path.
QString segmento(const QString &id)
{
    // Path separators are added after this call, because a slash inside the encoded text would no
    // longer separate segments.
    return QString::fromStdString(erp::http::percentEncode(utf8(id)));
}

/// The order key a text stands for; 0 when it is not a number.
double chavePedido(const QString &AIdPedido)
{
    bool ok = false;
    const double chave = AIdPedido.trimmed().toDouble(&ok);
    return ok ? chave : 0;
}

/// The reply as a JSON object; raises on an empty reply and on one that is not an object.
Json objetoRetorno(const QString &retorno)
{
    // Tested before parsing so that a blank reply gets its own message instead of being reported
    // as malformed JSON.
    if (retorno.trimmed().isEmpty())
        throw erp::Error(RetornoVazio);
    // With exceptions turned off the parser returns a discarded value for bad text, which lets
    // both kinds of failure share one message in the user's language.
    Json objeto = Json::parse(utf8(retorno), nullptr, false);
    if (objeto.is_discarded() || !objeto.is_object())
        throw erp::Error(QStringLiteral("Retorno da API não é um objeto JSON válido."));
    // Handlers keep this object in a local variable because the references that campo returns
    // point into it.
    return objeto;
}

// Returns a reference into objeto, not a copy, so the caller must keep objeto alive while using
// it. A missing field raises, whereas a field present with null is returned and left to the
// conversion that follows.
const Json &campo(const Json &objeto, const char *nome)
{
    if (!objeto.is_object() || !objeto.contains(nome)) {
        throw erp::Error(QStringLiteral("Campo \"%1\" não encontrado no retorno da API.")
                             .arg(QLatin1String(nome)));
    }
    // at() is valid here because the check above has proved that the name exists; a const JSON
    // object must not be indexed with a missing name.
    return objeto.at(nome);
}

/// A JSON value as text: a string as it is, null as nothing, anything else as JSON.
QString texto(const Json &valor)
{
    // Strings are taken by value rather than dumped, since dump would wrap them in quotation
    // marks.
    if (valor.is_string())
        return QString::fromStdString(valor.get<std::string>());
    if (valor.is_null())
        return {};
    return QString::fromStdString(valor.dump());
}

// The field is required but may be null, which gives an empty text. An object or array comes back
// as its JSON text, not as an error.
QString textoCampo(const Json &objeto, const char *nome)
{
    return texto(campo(objeto, nome));
}

/// A number given as a JSON number or as a numeric text.
double numeroCampo(const Json &objeto, const char *nome)
{
    // Accepts 4500 as well as "4500" or " 4500 ". Null, a boolean, an object and an empty text all
    // fail the conversion and raise the invalid-field error.
    const Json &valor = campo(objeto, nome);
    if (valor.is_number())
        return valor.get<double>();
    bool ok = false;
    const double numero = texto(valor).trimmed().toDouble(&ok);
    if (!ok) {
        throw erp::Error(
            QStringLiteral("Campo \"%1\" inválido no retorno da API.").arg(QLatin1String(nome)));
    }
    return numero;
}

/// An instant of the provider (ISO 8601; without an offset it is UTC) as local time.
QDateTime instanteCampo(const Json &objeto, const char *nome)
{
    // Example: a time of 10:00:00.1234567 is cut to 10:00:00.123 and, having no offset, is taken
    // as UTC; where local time is three hours behind, the result is 07:00:00. An offset in the
    // text is honoured instead. A null or empty field raises.
    QString valor = textoCampo(objeto, nome).trimmed();
    // Fractions finer than milliseconds are dropped: Qt reads three digits.
    static const QRegularExpression fracao(QStringLiteral("(\\.\\d{3})\\d+"));
    valor.replace(fracao, QStringLiteral("\\1"));
    QDateTime instante = QDateTime::fromString(valor, Qt::ISODateWithMs);
    if (!instante.isValid()) {
        // A date without a time counts as midnight UTC.
        const QDate dia = QDate::fromString(valor, Qt::ISODate);
        if (dia.isValid())
            instante = QDateTime(dia, QTime(0, 0), QTimeZone::utc());
    }
    if (!instante.isValid()) {
        throw erp::Error(
            QStringLiteral("Campo \"%1\" inválido no retorno da API.").arg(QLatin1String(nome)));
    }
    // Qt marks a text without an offset as local time. The clock reading is kept and relabelled as
    // UTC here; converting it instead would shift the instant by the machine's own offset.
    if (instante.timeSpec() == Qt::LocalTime)
        instante = QDateTime(instante.date(), instante.time(), QTimeZone::utc());
    const QDateTime local = instante.toLocalTime();
    // Milliseconds are removed so that provider instants have the same one-second precision as
    // Agora, with which they are stored side by side.
    return QDateTime(local.date(),
                     QTime(local.time().hour(), local.time().minute(), local.time().second()));
}

} // namespace

// Both queries start without a database and get one from Executa for the length of an operation.
// In the order query the items, the latest history row and the receivable titles are left lateral
// joins on TRUE, so an order lacking any of them still yields a row. The charge type is an inner
// join, so an order without one is reported as not found.
TCieloCheckout::TCieloCheckout(QObject *AOwner)
    : QObject(AOwner)
    , TPedido(new Query(nullptr, this))
    , TDadosAPI(new Query(nullptr, this))
{
    setObjectName(QStringLiteral("CieloCheckout"));
    TPedido->setObjectName(QStringLiteral("TPedido"));
    TDadosAPI->setObjectName(QStringLiteral("TDadosAPI"));

    // Amounts in cents and weights in grams, as the digits of the number written with two (three)
    // decimals: separators are written literally, so the server's locale does not matter.
    // Each item is described by its product, weight and value, Brazilian style.
    TPedido->setSql({
        QStringLiteral(
            "SELECT P.NUMERO_PEDIDO, P.ID_LINK, P.ORDER_NUMBER_LINK, P.CARTAO_SITUACAO,"),
        QStringLiteral("       E.TIPO_INTEGRACAO_API, E.ID_INTEGRACAO_API,"),
        QStringLiteral(
            "       TRANSLATE(TO_CHAR(COALESCE(NUVRA_VEN.PKG_PEDIDO__BUSCA_VALOR_PRE_AUTORIZACAO("
            "P.SEQUENCIAL_PEDIDO), 0), 'fm999,999,999.00'), '.,', '') AS VALOR_TOTAL,"),
        QStringLiteral("       TRANSLATE(TO_CHAR(I.PESO, 'fm999,999,999.000'), '.,', '') AS PESO,"),
        QStringLiteral(
            "       TRANSLATE(TO_CHAR(COALESCE(H.VALOR, 0), 'fm999,999,999.00'), '.,', '')"
            " AS VALOR_ENVIADO,"),
        QStringLiteral(
            "       TRANSLATE(TO_CHAR(COALESCE(T.VALOR, H.VALOR, 0), 'fm999,999,999.00'), '.,', '')"
            " AS VALOR_TOTAL_NOTA,"),
        QStringLiteral("       I.DESCRICAO_PRODUTOS"),
        QStringLiteral("  FROM NUVRA_VEN.PEDIDO P"),
        QStringLiteral(
            "  JOIN NUVRA_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA"),
        QStringLiteral("  LEFT JOIN LATERAL ("),
        QStringLiteral("       SELECT SUM(X.PESO) AS PESO,"),
        QStringLiteral("              REPLACE(SUBSTR(STRING_AGG(RPAD(SUBSTR(X.DESCRICAO, 1, 20), "
                       "20) || ' - '"),
        QStringLiteral(
            "                  || TRANSLATE(TO_CHAR(X.PESO_DESCRICAO, '9,999.000'), ',.', '.,')"),
        QStringLiteral("                  || '(KG) - R$' || LTRIM(TRANSLATE(TO_CHAR(X.VALOR, "
                       "'999,999.00'), ',.', '.,'))"),
        QStringLiteral(
            "                  || '|', ',' ORDER BY X.SEQUENCIAL_ITEM_PEDIDO), 1, 512), '|,', '|')"
            " AS DESCRICAO_PRODUTOS"),
        QStringLiteral("         FROM (SELECT IP.SEQUENCIAL_ITEM_PEDIDO, PR.DESCRICAO,"),
        QStringLiteral("                      CASE WHEN IP.EXPEDIDO = 1"),
        QStringLiteral("                           THEN COALESCE(NULLIF(IP.QUANTIDADE_PESO, 0), "
                       "IP.QUANTIDADE)"),
        QStringLiteral("                           WHEN IP.TIPO_UNIDADE_MEDIDA = 'U' THEN "
                       "IP.QUANTIDADE * M.MEDIO"),
        QStringLiteral("                           ELSE IP.QUANTIDADE END AS PESO,"),
        QStringLiteral("                      CASE WHEN IP.EXPEDIDO = 1 AND IP.EMBALAGEM = 'L'"),
        QStringLiteral("                           THEN COALESCE(NULLIF(IP.QUANTIDADE_PESO, 0), "
                       "IP.QUANTIDADE)"),
        QStringLiteral("                           WHEN IP.TIPO_UNIDADE_MEDIDA = 'U' THEN "
                       "IP.QUANTIDADE * M.MEDIO"),
        QStringLiteral("                           ELSE IP.QUANTIDADE END AS PESO_DESCRICAO,"),
        QStringLiteral("                      ROUND(CASE"),
        QStringLiteral("                          WHEN IP.TIPO_UNIDADE_MEDIDA = 'U'"),
        QStringLiteral("                           AND COALESCE(PR.UNIDADE_PESO, "
                       "PR.CODIGO_UNIDADE_MEDIDA) = 'KG'"),
        QStringLiteral("                          THEN CASE WHEN IP.EXPEDIDO = 1"),
        QStringLiteral("                                    THEN "
                       "COALESCE(NULLIF(IP.QUANTIDADE_PESO, 0), IP.QUANTIDADE * M.MEDIO)"),
        QStringLiteral("                                    ELSE IP.QUANTIDADE * M.MEDIO END"),
        QStringLiteral("                          WHEN IP.TIPO_UNIDADE_MEDIDA = 'U'"),
        QStringLiteral("                          THEN CASE WHEN IP.EXPEDIDO = 1"),
        QStringLiteral("                                    THEN "
                       "COALESCE(NULLIF(IP.QUANTIDADE_EXPEDIDO, 0), IP.QUANTIDADE)"),
        QStringLiteral("                                    ELSE IP.QUANTIDADE END"),
        QStringLiteral("                          ELSE CASE WHEN IP.EXPEDIDO = 1"),
        QStringLiteral("                                    THEN "
                       "COALESCE(NULLIF(IP.QUANTIDADE_PESO, 0), IP.QUANTIDADE)"),
        QStringLiteral("                                    ELSE IP.QUANTIDADE END"),
        QStringLiteral("                      END * IP.VALOR_UNITARIO, 2) AS VALOR"),
        QStringLiteral("                 FROM NUVRA_VEN.ITEM_PEDIDO IP"),
        QStringLiteral("                 JOIN NUVRA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = "
                       "IP.SEQUENCIAL_PRODUTO"),
        QStringLiteral("                 CROSS JOIN LATERAL (SELECT "
                       "COALESCE(IP.PESO_MEDIO, PR.PESO_LIQUIDO, 0)"
                       " AS MEDIO) M"),
        QStringLiteral(
            "                WHERE IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) X) I ON TRUE"),
        QStringLiteral(
            "  LEFT JOIN LATERAL (SELECT HT.VALOR FROM NUVRA_VEN.HISTORICO_TRANSACAO_CARTAO HT"),
        QStringLiteral("                      WHERE HT.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
        QStringLiteral("                      ORDER BY HT.ID_HISTORICO_TRANSACAO_CARTAO DESC LIMIT "
                       "1) H ON TRUE"),
        QStringLiteral("  LEFT JOIN LATERAL (SELECT SUM(TR.VALOR) AS VALOR"),
        QStringLiteral("                       FROM NUVRA_FIN.RELACIONAMENTO_TITULO_RECEBER RT"),
        QStringLiteral("                       JOIN NUVRA_FIN.TITULO_RECEBER TR ON "
                       "TR.ID_TITULO_RECEBER = RT.ID_TITULO_RECEBER"),
        QStringLiteral(
            "                      WHERE RT.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) T ON TRUE"),
        QStringLiteral(" WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
    });

    // Reads the API row by its numeric id. VerificaToken uses just the token's expiry from it, to
    // decide whether a new token is needed.
    TDadosAPI->setSql(
        {QStringLiteral("SELECT ID_INTEGRACAO_API, NOME, TRIM(USUARIO) AS USUARIO,"),
         QStringLiteral("       TRIM(SENHA) AS SENHA, TRIM(TOKEN) AS TOKEN, VALIDADE_TOKEN"),
         QStringLiteral("  FROM NUVRA_MAT.INTEGRACAO_API"),
         QStringLiteral(" WHERE ID_INTEGRACAO_API = :id_integracao_api")});
}

TCieloCheckout::~TCieloCheckout() = default;

// Stores the new link's id in the order when it succeeds; updating, querying and deleting the
// link, and querying its payment, all refuse to run without that id.
QString TCieloCheckout::CriarLinkPagamento(const QString &AIdPedido, QString &AJsonRetorno)
{
    return Executa(Operacao::CriarLink, AIdPedido, AJsonRetorno);
}

// Rebuilds the body from the order's current values, then treats the reply as creation does, which
// adds a new history row with the new price and validity.
QString TCieloCheckout::AtualizarLinkPagamento(const QString &AIdPedido, QString &AJsonRetorno)
{
    return Executa(Operacao::AtualizarLink, AIdPedido, AJsonRetorno);
}

// A query at the provider, but it writes here: the reply goes through TrataLink, so the order is
// updated and a history row is added as after a creation.
QString TCieloCheckout::ConsultarLinkPagamento(const QString &AIdPedido, QString &AJsonRetorno)
{
    return Executa(Operacao::ConsultarLink, AIdPedido, AJsonRetorno);
}

// Succeeds on the "OK" of the request alone; the reply body is passed to the caller but not
// interpreted.
QString TCieloCheckout::ExcluirLinkPagamento(const QString &AIdPedido, QString &AJsonRetorno)
{
    return Executa(Operacao::ExcluirLink, AIdPedido, AJsonRetorno);
}

// Besides updating the payment situation, it stores the provider's order number, which
// ConsultarPagamentoCheckoutOrderNumber, CancelarTransacao and CapturarTransacao use as their key.
QString TCieloCheckout::ConsultarPagamentoIDLink(const QString &AIdPedido, QString &AJsonRetorno)
{
    return Executa(Operacao::PagamentoIDLink, AIdPedido, AJsonRetorno);
}

// Asks by order number rather than by link id, and can therefore still be used after the link was
// deleted, since deletion leaves the order number in place.
QString TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber(const QString &AIdPedido,
                                                              QString &AJsonRetorno)
{
    return Executa(Operacao::PagamentoOrderNumber, AIdPedido, AJsonRetorno);
}

// Refused when the card situation is already "C", or when the invoice total exceeds the amount
// last recorded as sent. A smaller invoice total turns it into a cancellation of that amount.
QString TCieloCheckout::CancelarTransacao(const QString &AIdPedido, QString &AJsonRetorno)
{
    return Executa(Operacao::Cancelar, AIdPedido, AJsonRetorno);
}

// Captures the invoice total, which may be lower than the authorised amount but not higher.
QString TCieloCheckout::CapturarTransacao(const QString &AIdPedido, QString &AJsonRetorno)
{
    return Executa(Operacao::Capturar, AIdPedido, AJsonRetorno);
}

// The handlers and token code reach the database through this method, so calling one of them
// outside Executa gives a clear error instead of following a null pointer.
Database &TCieloCheckout::Conexao()
{
    if (!FConexao)
        throw erp::Error(QStringLiteral("Nenhuma operação do Checkout Cielo em andamento."));
    return *FConexao->FDConnection;
}

// Returns "OK" or a message for the user. The order of steps matters: the order's checks come
// before any request, the token before the main call, and the database is updated only after the
// request reported "OK".
QString TCieloCheckout::Executa(Operacao AOperacao, const QString &AIdPedido, QString &AJsonRetorno)
{
    using O = Operacao;
    const Definicao def = definicao(AOperacao);
    const QString recurso = QLatin1String(def.recurso);
    const QString letra = QLatin1String(def.letra);

    // Declared before the clean-up object below, and so destroyed after it: C++ destroys locals in
    // reverse order. Swapping the two would leave the queries attached to a connection that is
    // already gone.
    auto conexao = std::make_unique<TBrivantaCheckoutConn>();
    FConexao = conexao.get();
    TPedido->setDatabase(FConexao->FDConnection);
    TDadosAPI->setDatabase(FConexao->FDConnection);
    // Whatever happens, the datasets leave the connection before it goes.
    struct Encerramento
    {
        TCieloCheckout *self;
        // Runs on each early return and on exceptions as well. Clearing FConexao makes Conexao
        // raise again once the operation is over.
        ~Encerramento()
        {
            self->TPedido->close();
            self->TDadosAPI->close();
            self->TPedido->setDatabase(nullptr);
            self->TDadosAPI->setDatabase(nullptr);
            self->FConexao = nullptr;
        }
    } encerramento{this};

    // Cleared first, so a return before the request cannot leave the caller with the reply of an
    // earlier operation.
    AJsonRetorno.clear();
    FSequencialPedido = chavePedido(AIdPedido);

    // Must run before TPedido is opened, so that whatever it changes is in place when the price is
    // computed by the query.
    if (AOperacao == O::CriarLink && FSequencialPedido != 0) {
        FConexao->FDConnection
            ->exec(QStringLiteral("SELECT NUVRA_VEN.PKG_PEDIDO__ATUALIZA_PERC_PRE_AUTORIZACAO($1)"),
                   {Value(FSequencialPedido)});
    }

    // Closed first so that the new key takes effect; the row then stays open to the end, because
    // the body and TrataTransacao both read from it.
    TPedido->close();
    TPedido->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), Value(FSequencialPedido));
    TPedido->open();
    if (TPedido->isEmpty())
        return QStringLiteral("Pedido não foi encontrado, Verifique.");
    if (TPedido->fieldByName(QStringLiteral("TIPO_INTEGRACAO_API")).asFloat() != 1)
        return QStringLiteral(
            "Espécie de Cobrança não configurada para Checkout Cielo, Verifique.");

    const QString idLink = TPedido->fieldByName(QStringLiteral("ID_LINK")).asString();
    const QString orderNumber = TPedido->fieldByName(QStringLiteral("ORDER_NUMBER_LINK")).asString();
    // Amounts come as digits in cents: 1234.50 is formatted as 1,234.50 and becomes "123450", and
    // zero becomes "00". This one is the value of the newest history row, so what InsereHistorico
    // last wrote decides the checks below; no row, or a row without a value, counts as zero.
    const QString valorEnviado = TPedido->fieldByName(QStringLiteral("VALOR_ENVIADO")).asString();
    // The sum of the order's receivable titles. Without titles the query falls back to the amount
    // sent, which makes both values equal and the operation a full one.
    const QString valorNota = TPedido->fieldByName(QStringLiteral("VALOR_TOTAL_NOTA")).asString();
    // These four address the link itself. Creation has no key to send yet, and the other three
    // operations use the order number.
    const bool usaIdLink = AOperacao == O::AtualizarLink || AOperacao == O::ConsultarLink
                           || AOperacao == O::ExcluirLink || AOperacao == O::PagamentoIDLink;
    const bool transacao = AOperacao == O::Cancelar || AOperacao == O::Capturar;
    if (usaIdLink && idLink.trimmed().isEmpty())
        return QStringLiteral("ID Link Checkout Cielo não localizado, Verifique.");
    if (AOperacao == O::PagamentoOrderNumber && orderNumber.isEmpty())
        return QStringLiteral("Order Number Link não gerado para o pedido, Verifique.");
    if (AOperacao == O::Cancelar
        && TPedido->fieldByName(QStringLiteral("CARTAO_SITUACAO")).asString() == QLatin1String("C"))
        return QStringLiteral("A Transação já está cancelado no sistema Cielo, Verifique.");
    // Compared as numbers, not as text, because "9000" would sort after "10000".
    if (transacao && valorEnviado.toDouble() < valorNota.toDouble()) {
        return QStringLiteral(
            "O Valor Total da Nota Fiscal é maior que o Valor enviado para Pagamento "
            "Cartão de Crédito, Verifique.");
    }

    // Stays empty for a creation, and the request then goes to the service path with nothing
    // appended.
    QString parametro;
    if (usaIdLink)
        parametro = segmento(idLink);
    // Link id abc gives "abc/payments": the payments are a sub-path of the link.
    if (AOperacao == O::PagamentoIDLink)
        parametro += QStringLiteral("/payments");
    if (AOperacao == O::PagamentoOrderNumber || transacao)
        parametro = segmento(orderNumber);
    // With order number 123, 5000 cents sent and an invoice total of 4500, a cancel asks for
    // "123/void?amount=4500" and a capture for "123/capture?amount=4500". With equal values no
    // amount is added, which asks for the whole transaction.
    if (transacao) {
        parametro += AOperacao == O::Cancelar ? QStringLiteral("/void")
                                              : QStringLiteral("/capture");
        if (valorEnviado.toDouble() != valorNota.toDouble())
            parametro += QStringLiteral("?amount=") + valorNota;
    }

    const QString api = TPedido->fieldByName(QStringLiteral("ID_INTEGRACAO_API")).asString();
    // Left as "OK" when the resource is not configured. Operations whose handler needs a reply
    // then fail on the empty text; deletion needs none, hence its own refusal in the branch below.
    QString resultado = QStringLiteral("OK");
    if (FConexao->RecursoHabilitado(api, recurso)) {
        try {
            bool verificaVigencia = false;
            bool dataVigente = true;
            if (AOperacao == O::PagamentoIDLink) {
                dataVigente = RetornaVigenciaAutorizacao(FSequencialPedido);
                verificaVigencia = true;
            }
            // Must precede RequestJson, which authenticates with the stored bearer token. A failed
            // renewal leaves its message in resultado and no request is made.
            resultado = VerificaToken(AIdPedido, api);
            if (resultado == QLatin1String("OK")) {
                const QString servico = FConexao->RetornaNomeServico(api, recurso);
                // Operations other than create and update send an empty object as the body.
                Json corpo = Json::object();
                if (AOperacao == O::CriarLink || AOperacao == O::AtualizarLink) {
                    const std::string numero = utf8(
                        TPedido->fieldByName(QStringLiteral("NUMERO_PEDIDO")).asString());
                    // Values are sent as text, including the price in cents and the weight in
                    // grams. Order 123 becomes the name "Pedido (123)" and the descriptor
                    // "Pedido123".
                    corpo["Type"] = "Asset";
                    corpo["name"] = "Pedido (" + numero + ")";
                    // One entry per item: a name cut or padded to 20 characters, the weight and
                    // the value, closed by "|". The whole text is cut at 512 characters, so a long
                    // order can end in the middle of an entry.
                    corpo["description"] = utf8(
                        TPedido->fieldByName(QStringLiteral("DESCRICAO_PRODUTOS")).asString());
                    if (AOperacao == O::CriarLink)
                        corpo["showDescription"] = "true";
                    corpo["price"] = utf8(
                        TPedido->fieldByName(QStringLiteral("VALOR_TOTAL")).asString());
                    // Weight 1.5 is formatted with three decimals as 1.500 and becomes "1500";
                    // 0.25 becomes "250".
                    corpo["weight"] = utf8(TPedido->fieldByName(QStringLiteral("PESO")).asString());
                    corpo["shipping"] = Json{{"type", "Free"}};
                    corpo["SoftDescriptor"] = "Pedido" + numero;
                }
                int status = 0;
                // The letter is passed twice, once to choose the HTTP method and once as the kind
                // written to the log. The HTTP status is not examined here: resultado alone
                // decides whether the reply is handled.
                resultado = FConexao->RequestJson(api,
                                                  letra,
                                                  servico,
                                                  recurso,
                                                  AIdPedido,
                                                  corpo,
                                                  parametro,
                                                  status,
                                                  AJsonRetorno,
                                                  letra,
                                                  TAutenticacao::OAUTH2,
                                                  verificaVigencia,
                                                  dataVigente);
            }
        } catch (const std::exception &e) {
            // An erp::Error carries its message as a QString, which is preferred to the narrow
            // text of what(). Other exceptions have only the latter.
            resultado = QString::fromUtf8(e.what());
            if (const auto *erro = dynamic_cast<const erp::Error *>(&e))
                resultado = erro->message();
        }
    } else if (AOperacao == O::ExcluirLink) {
        // Clearing the link here while it stays live at the provider would lose the only key to it.
        return QStringLiteral(
            "Recurso ExcluirLinkPagamento não configurado na integração, Verifique.");
    }
    if (resultado != QLatin1String("OK"))
        return resultado;

    // By now the provider has carried out the request. A message returned from here means that its
    // reply could not be read or stored, while AJsonRetorno still holds that reply for the caller.
    try {
        switch (AOperacao) {
        case O::CriarLink:
        case O::AtualizarLink:
        case O::ConsultarLink:
            TrataLink(AJsonRetorno);
            break;
        case O::ExcluirLink:
            TrataExclusaoLink();
            break;
        case O::PagamentoIDLink:
            TrataPagamentoIDLink(AJsonRetorno);
            break;
        case O::PagamentoOrderNumber:
            TrataPagamentoOrderNumber(AJsonRetorno);
            break;
        case O::Cancelar:
        case O::Capturar:
            TrataTransacao(AOperacao, AJsonRetorno);
            break;
        }
    } catch (const erp::Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return resultado;
}

// Compares the latest validity among the order's "A" history rows, which TrataLink writes, with
// the current time. When those rows carry no validity, the order's delivery date is used instead.
bool TCieloCheckout::RetornaVigenciaAutorizacao(double ASequencialPedido)
{
    const erp::db::Result r = Conexao().exec(
        QStringLiteral(
            "SELECT CASE WHEN COALESCE(MAX(H.VIGENCIA_AUTORIZACAO), MAX(P.DATA_ENTREGA)) >= $2"
            "            THEN 1 ELSE 0 END"
            "  FROM NUVRA_VEN.HISTORICO_TRANSACAO_CARTAO H"
            "  JOIN NUVRA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = H.SEQUENCIAL_PEDIDO"
            " WHERE H.SEQUENCIAL_PEDIDO = $1 AND H.OPERACAO = 'A'"),
        {Value(ASequencialPedido), Value(TBrivantaCheckoutConn::Agora())});
    // The aggregate returns one row even without history. Its maximum is then null, the comparison
    // is not true, and the ELSE gives 0: an order with no "A" row counts as expired.
    return r.value(0, 0).toInt() == 1;
}

// Returns "OK" when a usable token is stored, either because it was still valid or because a new
// one was just saved. The token itself is not returned; RequestJson works from the stored API row.
QString TCieloCheckout::VerificaToken(const QString &AIdPedido, const QString &AIdAPI)
{
    TDadosAPI->close();
    TDadosAPI->setParam(QStringLiteral("id_integracao_api"), Value(AIdAPI.trimmed().toDouble()));
    TDadosAPI->open();
    const QDateTime validade = TDadosAPI->fieldByName(QStringLiteral("VALIDADE_TOKEN")).asDateTime();
    // Only the expiry is needed, so the query is closed before a renewal writes to the same API.
    TDadosAPI->close();
    // A token without an expiry is renewed, and so is one that expires in the current second, as
    // the comparison is strict.
    if (validade.isValid() && TBrivantaCheckoutConn::Agora() < validade)
        return QStringLiteral("OK");
    try {
        GeraTokenAutenticacao(AIdPedido, AIdAPI);
    } catch (...) {
        // Any failure is reduced to this one message, so the more specific texts raised while
        // generating the token do not reach the user.
        return QStringLiteral("Falha ao gerar novo token.");
    }
    return QStringLiteral("OK");
}

// Requests a token with the API's user and password and stores it with its expiry. It raises on
// any failure and relies on VerificaToken to turn that into a result text.
void TCieloCheckout::GeraTokenAutenticacao(const QString &AIdPedido, const QString &AIdAPI)
{
    const erp::Error falha(QStringLiteral("Falha ao gerar o Token de Autenticação."));
    Json resposta;
    {
        // A separate client, because the operation's own instance is reserved for the main call.
        // The inner scope ends it before the token is saved through the operation's connection.
        TBrivantaCheckoutConn token;
        const QString recurso = QStringLiteral("Token");
        if (!token.RecursoHabilitado(AIdAPI, recurso))
            throw falha;
        const QString servico = token.RetornaNomeServico(AIdAPI, recurso);
        int status = 0;
        QString retorno;
        // No resource name: the token call is never logged.
        const QString resultado = token.RequestJson(AIdAPI,
                                                    QStringLiteral("I"),
                                                    servico,
                                                    QString(),
                                                    AIdPedido,
                                                    Json::object(),
                                                    QString(),
                                                    status,
                                                    retorno,
                                                    QStringLiteral("I"),
                                                    TAutenticacao::BASIC,
                                                    false,
                                                    true);
        // status starts at 0 and stays there when no reply arrives, so that case also falls
        // outside the 200 to 299 range.
        if (resultado != QLatin1String("OK") || status < 200 || status > 299)
            throw falha;
        resposta = objetoRetorno(retorno);
    }
    const QString accessToken = textoCampo(resposta, "access_token");
    // The value is not used; the call makes a reply without this field fail before anything is
    // stored.
    textoCampo(resposta, "token_type");
    // A lifetime in seconds, as a number or numeric text; a fraction is dropped. With 1200 the
    // token is valid until 20 minutes from now by the local clock, the same clock VerificaToken
    // compares against.
    const qint64 expiraEm = static_cast<qint64>(numeroCampo(resposta, "expires_in"));
    const QDateTime validade = TBrivantaCheckoutConn::Agora().addSecs(expiraEm);
    // The function takes the API id first, while the values are bound as token, expiry, id; the
    // numbered placeholders put them in the right order.
    Conexao().exec(QStringLiteral(
                       "SELECT NUVRA_MAT.GRAVA_TOKEN_INTEGRACAO_API(CAST($3 AS numeric), "
                       "CAST($1 AS varchar), CAST($2 AS timestamp))"),
                   {Value(accessToken), Value(validade), Value(AIdAPI.trimmed().toDouble())});
}

// Adds one history row for the current order. Callers run it inside their own transaction,
// together with the update of the order, so the two stay consistent. AValor is in currency units,
// not cents, and AStatus uses the codes of RetornaSituacaoCartao.
void TCieloCheckout::InsereHistorico(const QString &AOperacao,
                                     const Value &ADataEvento,
                                     const Value &AVigencia,
                                     const Value &AValor,
                                     int AStatus,
                                     const Value &ALink,
                                     const Value &ABandeira,
                                     const Value &ACodigoAutorizacao)
{
    // The id comes from a sequence and the order query takes the row with the highest id as the
    // latest, so AValor becomes the amount that the next cancel or capture is checked against.
    // DATA is the moment of writing, DATA_EVENTO the moment the event happened.
    Conexao().exec(
        QStringLiteral(
            "INSERT INTO NUVRA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO,"
            " SEQUENCIAL_PEDIDO, OPERACAO, DATA, DATA_EVENTO, VIGENCIA_AUTORIZACAO, VALOR, STATUS,"
            " LINK_PREAUTORIZACAO, BANDEIRA, CODIGO_AUTORIZACAO)"
            " VALUES (NEXTVAL('NUVRA_VEN.SQ_HISTORICO_TRANSACAO_CARTAO'), $1, $2, $3, $4, $5,"
            " $6, $7, $8, $9, $10)"),
        {Value(FSequencialPedido),
         Value(AOperacao),
         Value(TBrivantaCheckoutConn::Agora()),
         ADataEvento,
         AVigencia,
         AValor,
         Value(AStatus),
         ALink,
         ABandeira,
         ACodigoAutorizacao});
}

// Handles the reply of creating, updating and querying a link. All fields are read and converted
// before the transaction starts, so a bad reply changes nothing.
void TCieloCheckout::TrataLink(const QString &AJsonRetorno)
{
    const Json retorno = objetoRetorno(AJsonRetorno);
    const QString id = textoCampo(retorno, "id");
    const QString shortUrl = textoCampo(retorno, "shortUrl");
    const double preco = numeroCampo(retorno, "price");
    const QDateTime agora = TBrivantaCheckoutConn::Agora();
    // The fallback applies only when the field is absent; a date that is present but unreadable
    // raises.
    const QDateTime vigencia = retorno.contains("expirationDate")
                                   ? instanteCampo(retorno, "expirationDate")
                                   : agora.addSecs(VigenciaPadraoSegundos);
    Database &db = Conexao();
    db.transact([&] {
        // "P" marks the card payment as pending, matching status 1 in the history row below.
        db.exec(QStringLiteral(
                    "UPDATE NUVRA_VEN.PEDIDO SET ID_LINK = $1, URL_LINK = $2, SITUACAO = 'E',"
                    " CARTAO_SITUACAO = 'P' WHERE SEQUENCIAL_PEDIDO = $3"),
                {Value(id), Value(shortUrl), Value(FSequencialPedido)});
        // Operation "A" is the kind RetornaVigenciaAutorizacao searches for, so the validity
        // stored here later decides whether the link has expired. The price arrives in cents: 4500
        // is stored as 45.00, and the order query turns it back into "4500".
        InsereHistorico(QStringLiteral("A"),
                        Value(agora),
                        Value(vigencia),
                        Value(preco / 100),
                        1,
                        Value(shortUrl));
        // Inside the transaction, after the link is stored, so the function finds the new link in
        // the order.
        db.exec(QStringLiteral("SELECT NUVRA_VEN.PKG_PEDIDO__INSERIR_NOTIFICACAO_LINK_PGTO($1)"),
                {Value(FSequencialPedido)});
    });
}

// Clears the link so that later link operations stop at the missing id. The card situation "C"
// also makes a following CancelarTransacao refuse. The history row has no value and no validity; 5
// is the code for cancelled.
void TCieloCheckout::TrataExclusaoLink()
{
    Database &db = Conexao();
    db.transact([&] {
        db.exec(QStringLiteral("UPDATE NUVRA_VEN.PEDIDO SET ID_LINK = NULL, URL_LINK = NULL,"
                               " CARTAO_SITUACAO = 'C' WHERE SEQUENCIAL_PEDIDO = $1"),
                {Value(FSequencialPedido)});
        InsereHistorico(QStringLiteral("C"), Value(TBrivantaCheckoutConn::Agora()), {}, {}, 5, {});
    });
}

// Takes the first order of the link's reply and ignores others. An empty list means that nobody
// has paid yet and is no error: nothing is written and the operation still returns "OK".
void TCieloCheckout::TrataPagamentoIDLink(const QString &AJsonRetorno)
{
    const Json retorno = objetoRetorno(AJsonRetorno);
    const Json &pedidos = campo(retorno, "orders");
    if (!pedidos.is_array() || pedidos.empty())
        return;
    const Json &pedido = pedidos.front();
    const QString orderNumber = textoCampo(pedido, "orderNumber");
    const Json &pagamento = campo(pedido, "payment");
    // Fields are read before the status is judged, so a missing or malformed one raises even when
    // the status would have led to no change.
    const QDateTime evento = instanteCampo(pagamento, "createdDate");
    const int codigo = RetornaSituacaoCartao(textoCampo(pagamento, "status"));
    const double preco = numeroCampo(pagamento, "price");
    const QDateTime agora = TBrivantaCheckoutConn::Agora();
    // The validity counts from now, not from the payment's creation.
    const QDateTime vigencia = agora.addSecs(VigenciaPadraoSegundos);

    // Denied (3) cancels the order with card situation "R"; expired, cancelled or charged back (4,
    // 5, 8) cancels it with "C"; paid or authorised (2, 7) approves both. Pending, unfinished and
    // unknown statuses leave order and history as they are.
    QString situacao, cartao, operacao;
    if (codigo == 3) {
        situacao = QStringLiteral("C"), cartao = QStringLiteral("R"),
        operacao = QStringLiteral("C");
    } else if (codigo == 4 || codigo == 5 || codigo == 8) {
        situacao = QStringLiteral("C"), cartao = QStringLiteral("C"),
        operacao = QStringLiteral("C");
    } else if (codigo == 2 || codigo == 7) {
        situacao = QStringLiteral("A"), cartao = QStringLiteral("A"),
        operacao = QStringLiteral("P");
    } else {
        return;
    }
    Database &db = Conexao();
    db.transact([&] {
        // The update and the history row stand between the enabling and disabling calls so that
        // both run in that mode; a statement added to this change belongs between them too.
        db.exec(QStringLiteral("SELECT NUVRA.PKG_RPL__ENABLE_REPLICATION_MODE()"));
        // An empty order number keeps the stored one. Overwriting it would remove the key that
        // cancel and capture depend on.
        db.exec(QStringLiteral("UPDATE NUVRA_VEN.PEDIDO SET"
                               " ORDER_NUMBER_LINK = COALESCE(NULLIF($1, ''), ORDER_NUMBER_LINK),"
                               " SITUACAO = $2, CARTAO_SITUACAO = $3, DATA_ALTERACAO = $4"
                               " WHERE SEQUENCIAL_PEDIDO = $5"),
                {Value(orderNumber),
                 Value(situacao),
                 Value(cartao),
                 Value(agora),
                 Value(FSequencialPedido)});
        InsereHistorico(operacao, Value(evento), Value(vigencia), Value(preco / 100), codigo, {});
        db.exec(QStringLiteral("SELECT NUVRA.PKG_RPL__DISABLE_REPLICATION_MODE()"));
    });
}

// Updates the card situation but not the order's own SITUACAO, unlike TrataPagamentoIDLink. It is
// also the handler that records the card brand and the authorisation code, when the reply has
// them.
void TCieloCheckout::TrataPagamentoOrderNumber(const QString &AJsonRetorno)
{
    const Json retorno = objetoRetorno(AJsonRetorno);
    double valor = 0;
    // Each level is tested before it is indexed, because reading a missing key of a const JSON
    // object is undefined. A reply without a priced first item gives an amount of 0 instead of an
    // error.
    if (retorno.contains("cart") && retorno["cart"].is_object()
        && retorno["cart"].contains("items")) {
        const Json &itens = retorno["cart"]["items"];
        if (itens.is_array() && !itens.empty() && itens.front().is_object()
            && itens.front().contains("unitPrice"))
            valor = numeroCampo(itens.front(), "unitPrice");
    }
    const Json &pagamento = campo(retorno, "payment");
    const QDateTime evento = instanteCampo(pagamento, "createdDate");
    // Here the validity runs from the end of the payment, so finishedDate must be present and
    // readable.
    const QDateTime vigencia = instanteCampo(pagamento, "finishedDate")
                                   .addSecs(VigenciaPadraoSegundos);
    const int codigo = RetornaSituacaoCartao(textoCampo(pagamento, "status"));
    // An absent field is passed on as an empty Value, which keeps it distinct from a code that was
    // sent as empty text.
    const Value codigoAutorizacao = pagamento.contains("authorizationCode")
                                        ? Value(textoCampo(pagamento, "authorizationCode"))
                                        : Value();
    const Value bandeira = pagamento.contains("brand") ? Value(textoCampo(pagamento, "brand"))
                                                       : Value();

    // The same groups of codes as for the link's payment, but a paid or authorised transaction is
    // recorded as operation "F" instead of "P".
    QString cartao, operacao;
    if (codigo == 3) {
        cartao = QStringLiteral("R"), operacao = QStringLiteral("C");
    } else if (codigo == 4 || codigo == 5 || codigo == 8) {
        cartao = QStringLiteral("C"), operacao = QStringLiteral("C");
    } else if (codigo == 2 || codigo == 7) {
        cartao = QStringLiteral("A"), operacao = QStringLiteral("F");
    } else {
        return;
    }
    Database &db = Conexao();
    db.transact([&] {
        // The last condition spares the row when the situation is unchanged. The history row is
        // added regardless, so repeated queries add repeated rows.
        db.exec(QStringLiteral("UPDATE NUVRA_VEN.PEDIDO SET CARTAO_SITUACAO = $1"
                               " WHERE SEQUENCIAL_PEDIDO = $2 AND CARTAO_SITUACAO <> $1"),
                {Value(cartao), Value(FSequencialPedido)});
        InsereHistorico(operacao,
                        Value(evento),
                        Value(vigencia),
                        Value(valor / 100),
                        codigo,
                        {},
                        bandeira,
                        codigoAutorizacao);
    });
}

// Handles the replies of cancel and capture. Unlike the payment queries, these carry the status as
// a number, in the same numbering that RetornaSituacaoCartao gives to the words.
void TCieloCheckout::TrataTransacao(Operacao AOperacao, const QString &AJsonRetorno)
{
    const Json retorno = objetoRetorno(AJsonRetorno);
    const Json &valorStatus = campo(retorno, "status");
    bool ok = valorStatus.is_number_integer();
    // Accepts 2 as well as "2". A fractional number such as 2.5 goes through its text form and is
    // rejected.
    int status = ok ? valorStatus.get<int>() : texto(valorStatus).trimmed().toInt(&ok);
    if (!ok)
        throw erp::Error(QStringLiteral("Campo \"status\" inválido no retorno da API."));
    const bool captura = AOperacao == Operacao::Capturar;
    if (captura) {
        QString motivo;
        // A capture with one of these statuses did not succeed, so it raises before the database
        // is touched. Of the codes 1 to 8 only 2 and 7 get past this switch.
        switch (status) {
        case 1:
        case 6:
            motivo = QStringLiteral("Transação em processamento");
            break;
        case 3:
            motivo = QStringLiteral("Transação não autorizada");
            break;
        case 4:
            motivo = QStringLiteral("Transação expirada");
            break;
        case 5:
            motivo = QStringLiteral("Transação cancelada pelo logista");
            break;
        case 8:
            motivo = QStringLiteral("Transação cancelada pelo cliente");
            break;
        default:
            break;
        }
        if (!motivo.isEmpty())
            throw erp::Error(QStringLiteral("Erro ao capturar a transação: ") + motivo);
    }
    // A status outside the known codes changes nothing here, and the operation still returns "OK".
    if (status < 1 || status > 8)
        return;
    // Read from the row that Executa left open, so it is the same amount in cents that was checked
    // and, when it differed from the amount sent, put in the request.
    const double valorNota
        = TPedido->fieldByName(QStringLiteral("VALOR_TOTAL_NOTA")).asString().toDouble();
    const QDateTime agora = TBrivantaCheckoutConn::Agora();
    Database &db = Conexao();
    db.transact([&] {
        db.exec(
            QStringLiteral(
                "UPDATE NUVRA_VEN.PEDIDO SET CARTAO_SITUACAO = $1 WHERE SEQUENCIAL_PEDIDO = $2"),
            {Value(captura ? QStringLiteral("A") : QStringLiteral("C")), Value(FSequencialPedido)});
        // The amount goes back to currency units: 4500 is stored as 45.00. Being the newest row,
        // it becomes the sent amount for the next operation. "V" marks a capture and "C" a
        // cancellation.
        InsereHistorico(captura ? QStringLiteral("V") : QStringLiteral("C"),
                        Value(agora),
                        {},
                        Value(valorNota / 100),
                        status,
                        {});
    });
}

// Translates a status word, in Portuguese or English, into the numeric code kept in the history.
// Case is ignored for the letters a to z: "Paid" becomes "PAID" and gives 2.
int TCieloCheckout::RetornaSituacaoCartao(const QString &AStatus)
{
    QString palavra = AStatus;
    for (QChar &c : palavra) {
        // Changes a to z only, which keeps the result independent of the system's language
        // settings.
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    struct Codigo
    {
        const char16_t *palavra;
        int codigo;
    };
    // Words must match in full, so a new spelling from the provider needs its own row. Several
    // words may share a code, and the callers test the codes and not the words.
    static const Codigo codigos[] = {
        {u"PENDENTE", 1},
        {u"PENDING", 1},
        {u"PAGO", 2},
        {u"PAID", 2},
        {u"NEGADO", 3},
        {u"DENIED", 3},
        {u"EXPIRADO", 4},
        {u"EXPIRED", 4},
        {u"CANCELADO", 5},
        {u"CANCELED", 5},
        {u"ANULADO", 5},
        {u"VOIDED", 5},
        {u"NÃO FINALIZADO", 6},
        {u"NOT FINISHED", 6},
        {u"AUTORIZADO", 7},
        {u"AUTHORIZED", 7},
        {u"CHARGEBACK", 8},
    };
    for (const Codigo &c : codigos) {
        if (palavra == QString::fromUtf16(c.palavra))
            return c.codigo;
    }
    // Unknown words give 0, which both payment handlers treat like a pending payment: no change.
    return 0;
}

namespace {

/// The depth-first search of getCamposJsonString; empty when not found. A reply nested deeper than
/// any real one is not searched further, so it cannot exhaust the stack.
QString procuraCampo(const Json &objeto, const QString &nome, int profundidade = 0)
{
    if (profundidade > 200)
        return {};
    // Walks the fields in the order of the reply, since this JSON type keeps insertion order. A
    // match inside an earlier nested object therefore wins over a later field on the outer level.
    // In {"a": {"id": 1}, "id": 2} the search for "id" gives "1".
    for (const auto &[chave, valor] : objeto.items()) {
        QString achado;
        if (valor.is_object()) {
            achado = procuraCampo(valor, nome, profundidade + 1);
        } else if (valor.is_array()) {
            // Of an array only the first element is searched, and only if it is an object.
            if (!valor.empty() && valor.front().is_object())
                achado = procuraCampo(valor.front(), nome, profundidade + 1);
        } else if (QString::fromStdString(chave).trimmed().compare(nome, Qt::CaseInsensitive) == 0) {
            achado = texto(valor);
        }
        // A match with null or empty text does not end the search; a later field of the same name
        // can still supply the value.
        if (!achado.isEmpty())
            return achado;
    }
    return {};
}

} // namespace

// Finds the first non-empty plain field called value, at any level within the search limit,
// ignoring case. Invalid JSON, a reply that is not an object and an absent field all give an empty
// text, so the caller cannot tell them apart.
QString TCieloCheckout::getCamposJsonString(const QString &json, const QString &value)
{
    // Read as 7-bit ASCII, as the provider's replies are.
    QByteArray ascii;
    // One byte is produced for each UTF-16 unit, so this size is exact. Characters outside ASCII
    // become "?", two of them for a character stored as a surrogate pair.
    ascii.reserve(json.size());
    for (const QChar c : json)
        ascii.append(c.unicode() < 0x80 ? char(c.unicode()) : '?');
    const Json objeto = Json::parse(ascii.toStdString(), nullptr, false);
    if (objeto.is_discarded() || !objeto.is_object())
        return {};
    return procuraCampo(objeto, value);
}
