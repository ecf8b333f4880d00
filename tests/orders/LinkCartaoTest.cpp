// The order window's card payment link: whether it saves the header, whether it calls the
// payment-link client, and how the client's failures reach the user. The provider is a real
// server on 127.0.0.1 and the rows are committed, since the client works on a connection of its
// own.
#include "../integrations/CheckoutFixture.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/TravaPedido.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "ui/Form.h"

#include <memory>

using erp::Value;
using erp::db::Query;
using erp::test::CheckoutTest;
using Json = nlohmann::json;

namespace {

const char *const RespostaLink = R"({"id":"lk-9","shortUrl":"https://cielo.test/x","price":74443,)"
                                 R"("expirationDate":"2026-12-20T15:00:00"})";

const char *const TextoCartaoPreAutorizado
    = "Operação não permitida! Não é permitido Reabrir e/ou Alterar um Pedido que possui "
      "Pagamento por meio de Cartão de Crédito, porque já foi enviado Requisição de "
      "Pré-Autorização para a Operadora do Cartão!";

class LinkCartaoTest : public CheckoutTest
{
protected:
    void TearDown() override
    {
        m_janela.reset();
        m_cabecalho.reset();
        CheckoutTest::TearDown();
    }

    /// The order window on the order's header row, cached like the order list's.
    TF_DigitacaoPedidoDetalhe &janela(qint64 pedido)
    {
        m_janela.reset();
        m_cabecalho = std::make_unique<Query>(DataModule_Library->Database1);
        m_cabecalho->setSql({QStringLiteral("SELECT SEQUENCIAL_PEDIDO, ID_ESPECIE_COBRANCA, "
                                            "PEDIDO_CLIENTE, CAST(xmin AS text) AS "
                                            "VERSAO_REGISTRO FROM NUVRA_VEN.PEDIDO"),
                             QStringLiteral(" WHERE SEQUENCIAL_PEDIDO = :P")});
        m_cabecalho->setParam(QStringLiteral("P"), Value(pedido));
        m_cabecalho->setCachedUpdates(true);
        m_atualiza.modifySql = {QStringLiteral(
                                    "UPDATE NUVRA_VEN.PEDIDO SET PEDIDO_CLIENTE = :PEDIDO_CLIENTE "
                                    "WHERE SEQUENCIAL_PEDIDO = :OLD_SEQUENCIAL_PEDIDO"),
                                QStringLiteral("   AND CAST(xmin AS text) = :OLD_VERSAO_REGISTRO"),
                                QStringLiteral("RETURNING CAST(xmin AS text) AS VERSAO_REGISTRO")};
        m_atualiza.conflictMessage = QString::fromUtf8(TextoPedidoAlterado);
        m_cabecalho->setUpdateObject(&m_atualiza);
        m_cabecalho->open();
        m_janela.reset(erp::ui::create<TF_DigitacaoPedidoDetalhe>(nullptr));
        m_janela->MainTable = m_cabecalho.get();
        return *m_janela;
    }
    /// Puts the header in edit with a new customer order number.
    void altera(const QString &pedidoCliente)
    {
        m_cabecalho->edit();
        m_cabecalho->fieldByName(QStringLiteral("PEDIDO_CLIENTE")).setValue(Value(pedidoCliente));
    }
    QString pedidoCliente(qint64 pedido)
    {
        const Json v = linhaPedido(pedido)["pedido_cliente"];
        return v.is_null() ? QString() : QString::fromStdString(v.get<std::string>());
    }
    std::unique_ptr<Query> m_cabecalho;
    erp::db::UpdateSql m_atualiza;
    std::unique_ptr<TF_DigitacaoPedidoDetalhe> m_janela;
};

// Which orders get a link, and that an edited header is saved first whatever the species.
TEST_F(LinkCartaoTest, CriarLinkSalvaOCabecalhoEChamaOClienteSoParaCartaoComLink)
{
    m_provedor.responde("POST /api/links", {201, RespostaLink});
    struct Caso
    {
        const char *nome;
        QString tipo;
        int integracao;
        bool editando;
        bool criaLink;
    };
    const Caso casos[] = {
        {"card with payment link, browsing", QStringLiteral("CT"), 1, false, true},
        {"card with payment link, edited", QStringLiteral("CT"), 1, true, true},
        {"card without the link integration", QStringLiteral("CT"), 0, true, false},
        {"another species", QStringLiteral("BO"), 1, true, false},
        {"species type compared exactly", QStringLiteral("ct"), 1, true, false},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        const qint64 especieCaso = especie(m_api, k.integracao, k.tipo);
        const qint64 p = pedido(especieCaso);
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        const size_t antes = m_provedor.recebidos().size();
        if (k.editando)
            altera(QStringLiteral("PC-1"));
        EXPECT_NO_THROW(j.GeraSuperLinkCartao());
        EXPECT_EQ(pedidoCliente(p), k.editando ? QStringLiteral("PC-1") : QString());
        // the header is back in edit after its save, as the close goes on editing it
        EXPECT_EQ(m_cabecalho->state(),
                  k.editando ? erp::db::DataSetState::Edit : erp::db::DataSetState::Browse);
        const Json row = linhaPedido(p);
        if (k.criaLink) {
            EXPECT_EQ(m_provedor.recebidos().size(), antes + 1);
            EXPECT_EQ(row["id_link"], "lk-9");
        } else {
            EXPECT_EQ(m_provedor.recebidos().size(), antes);
            EXPECT_TRUE(row["id_link"].is_null());
        }
        // The link the card client wrote is this user's own: the header's next save goes through.
        if (m_cabecalho->state() == erp::db::DataSetState::Browse)
            m_cabecalho->edit();
        m_cabecalho->fieldByName(QStringLiteral("PEDIDO_CLIENTE")).setValue(Value("PC-2"));
        m_cabecalho->post();
        EXPECT_NO_THROW(m_cabecalho->applyUpdates());
        m_cabecalho->commitUpdates();
        EXPECT_EQ(pedidoCliente(p), QStringLiteral("PC-2"));
    }
}

// A provider failure reaches the user as a communication error carrying the client's text; the
// header saved before the call stays saved.
TEST_F(LinkCartaoTest, FalhaAoCriarOLinkViraErroDeComunicacao)
{
    m_provedor.responde("POST /api/links", {500, R"({"message":"fora do ar"})"});
    const qint64 p = pedido(m_especie);
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    altera(QStringLiteral("PC-2"));
    try {
        j.GeraSuperLinkCartao();
        ADD_FAILURE() << "no error";
    } catch (const erp::Abort &) {
        ADD_FAILURE() << "a silent abort instead of the error";
    } catch (const erp::Error &e) {
        const QString prefixo = QStringLiteral("Erro ao comunicar com a Cielo \r");
        EXPECT_TRUE(e.message().startsWith(prefixo)) << e.what();
        EXPECT_GT(e.message().size(), prefixo.size()) << e.what();
    }
    EXPECT_EQ(pedidoCliente(p), QStringLiteral("PC-2"));
    EXPECT_TRUE(linhaPedido(p)["id_link"].is_null());
}

// Deleting the link: refused once the link was paid through; otherwise the client is called only
// for a card species with the link integration.
TEST_F(LinkCartaoTest, ExcluirLink)
{
    m_provedor.responde("DELETE /api/links/lk-9", {204, ""});
    struct Caso
    {
        const char *nome;
        QString tipo;
        int integracao;
        Value orderNumber;
        bool recusa;
        bool exclui;
    };
    const Caso casos[] = {
        {"card, link not paid", QStringLiteral("CT"), 1, Value(), false, true},
        {"card, link paid", QStringLiteral("CT"), 1, Value(QStringLiteral("ON-7")), true, false},
        {"card without the link integration", QStringLiteral("CT"), 0, Value(), false, false},
        {"another species with a paid link",
         QStringLiteral("BO"),
         1,
         Value(QStringLiteral("ON-7")),
         false,
         false},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        const qint64 p = pedido(especie(m_api, k.integracao, k.tipo));
        sql(QStringLiteral("update nuvra_ven.pedido set id_link = 'lk-9', url_link = "
                           "'https://cielo.test/x', order_number_link = $1, situacao = 'E', "
                           "cartao_situacao = 'P' where sequencial_pedido = $2"),
            {k.orderNumber, Value(p)});
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        const size_t antes = m_provedor.recebidos().size();
        if (k.recusa) {
            try {
                j.ExcluiSuperLinkCartao();
                ADD_FAILURE() << "not refused";
            } catch (const erp::Error &e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(TextoCartaoPreAutorizado));
            }
        } else {
            EXPECT_NO_THROW(j.ExcluiSuperLinkCartao());
        }
        EXPECT_EQ(m_provedor.recebidos().size(), antes + (k.exclui ? 1 : 0));
        const Json row = linhaPedido(p);
        if (k.exclui)
            EXPECT_TRUE(row["id_link"].is_null());
        else
            EXPECT_EQ(row["id_link"], "lk-9");
    }
}

TEST_F(LinkCartaoTest, FalhaAoExcluirOLinkViraErroDeComunicacao)
{
    m_provedor.responde("DELETE /api/links/lk-9", {500, R"({"message":"fora do ar"})"});
    const qint64 p = pedido(m_especie);
    sql(QStringLiteral("update nuvra_ven.pedido set id_link = 'lk-9' where sequencial_pedido = $1"),
        {Value(p)});
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    try {
        j.ExcluiSuperLinkCartao();
        ADD_FAILURE() << "no error";
    } catch (const erp::Error &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erro ao comunicar com a Cielo \r")))
            << e.what();
    }
    EXPECT_EQ(linhaPedido(p)["id_link"], "lk-9");
}

} // namespace
