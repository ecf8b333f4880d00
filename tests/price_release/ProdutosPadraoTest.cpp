// The default products of the release spreadsheet.

#include "LiberacaoFixture.h"

#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/U_PesquisaGlobal5.h"
#include "price_release/U_LiberacaoPrecoProdutoPadrao.h"
#include "ui/Form.h"
#include "ui/Handlers.h"

namespace erp::test {
namespace {

// Runs the default-products window against the database with two products: `produto` from the base
// fixture and `outro`, created here. The base set-up must come first because `c` and sql() are
// needed to create the second product. The lookup is a global form, so SetUp() creates it and
// TearDown() deletes it around each test.
class ProdutosPadraoTest : public LiberacaoTest
{
protected:
    void SetUp() override
    {
        LiberacaoTest::SetUp();
        outro = c->produto(c->linha(QStringLiteral("Suínos")), QStringLiteral("KG"));
        codigoOutro = sql(QStringLiteral("SELECT codigo_produto FROM nuvra_ven.produto WHERE "
                                         "sequencial_produto = $1"),
                          {outro})
                          .toInt();
        F_PesquisaGlobal5 = ui::create<TF_PesquisaGlobal5>(nullptr);
        F_PesquisaGlobal5->Query->setDatabase(&DataBase());
        // Answers Yes to each message, so a removal is confirmed without queuing an answer; the
        // messages are still recorded for the tests to count.
        m_dialogs.setMessageHandler([](const ui::Message &) { return ui::Result::Yes; });
    }

    void TearDown() override
    {
        // The window goes first, while the lookup and the base fixture it was opened with still
        // exist.
        janela.reset();
        delete F_PesquisaGlobal5;
        F_PesquisaGlobal5 = nullptr;
        LiberacaoTest::TearDown();
    }

    TF_LiberacaoPrecoProdutoPadrao &abre()
    {
        c->comoUsuario();
        // Created after the switch to the scenario's user, so that the list is loaded under that
        // user. FormShow() is called by hand because the test never shows the window.
        janela.reset(ui::create<TF_LiberacaoPrecoProdutoPadrao>(nullptr));
        janela->FormShow();
        return *janela;
    }

    QList<qint64> listados()
    {
        QList<qint64> out;
        db::Query &q = *janela->Q_ProdutosPadrao;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.valueAt(r, q.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).index()).toInt();
        return out;
    }

    /// Runs the add command choosing `codigo` in the lookup; `antes` runs while the lookup is open.
    QList<qint64> adiciona(qint64 codigo, const std::function<void()> &antes = {})
    {
        QList<qint64> oferecidos;
        m_dialogs.onModal(QStringLiteral("F_PesquisaGlobal5"), [&](QWidget *) {
            db::Query &q = *F_PesquisaGlobal5->Query;
            // Copied before `antes` runs, so the result is what the lookup offered on opening,
            // whatever is inserted afterwards.
            for (int r = 0; r < q.recordCount(); ++r)
                oferecidos << q.valueAt(r, 0).toInt();
            if (antes)
                antes();
            EXPECT_TRUE(q.locate(QString::fromUtf8("Código"), {Value(codigo)}));
            return ui::Result::Ok;
        });
        ui::guard([&] { janela->B_AdicionaClick(); });
        return oferecidos;
    }

    std::unique_ptr<TF_LiberacaoPrecoProdutoPadrao> janela;
    qint64 outro = 0;
    qint64 codigoOutro = 0;
};

TEST_F(ProdutosPadraoTest, AListedProductIsNotOfferedAndAnotherIsAdded)
{
    sql(QStringLiteral(
            "INSERT INTO nuvra_ven.liberacao_preco_produto (sequencial_produto) VALUES ($1)"),
        {produto});
    abre();
    EXPECT_EQ(listados(), QList<qint64>{produto});
    const QList<qint64> oferecidos = adiciona(codigoOutro);
    // The lookup is compared by product code and the list by product key, two different columns.
    EXPECT_FALSE(oferecidos.contains(codigoProduto));
    EXPECT_TRUE(oferecidos.contains(codigoOutro));
    EXPECT_EQ(listados().size(), 2);
    EXPECT_TRUE(listados().contains(outro));
}

TEST_F(ProdutosPadraoTest, AProductListedMeanwhileByAnotherUserStaysOnce)
{
    abre();
    // The other user's row arrives between the offer and the choice, so `outro` is already listed
    // when the add goes on.
    adiciona(codigoOutro, [&] {
        comoAdmin(QStringLiteral(
                      "INSERT INTO nuvra_ven.liberacao_preco_produto (sequencial_produto) "
                      "VALUES ($1)"),
                  {outro});
        c->comoUsuario();
    });
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(listados(), QList<qint64>{outro});
}

TEST_F(ProdutosPadraoTest, RemovingKeepsTheReleasesAndAnEmptyListStaysEmpty)
{
    sql(QStringLiteral(
            "INSERT INTO nuvra_ven.liberacao_preco_produto (sequencial_produto) VALUES ($1)"),
        {produto});
    liberacaoGravada(10, 9, QDate(2031, 1, 2));
    abre();
    ui::guard([&] { janela->B_ExcluiClick(); });
    EXPECT_TRUE(listados().isEmpty());
    EXPECT_EQ(liberacoes(), 1);
    // The list is empty by now: the question is still asked, and confirming it changes nothing.
    ui::guard([&] { janela->B_ExcluiClick(); });
    EXPECT_TRUE(listados().isEmpty());
    EXPECT_EQ(m_dialogs.messages().size(), 2); // the two questions, no error
}

} // namespace
} // namespace erp::test
